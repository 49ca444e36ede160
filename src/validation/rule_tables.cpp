#include "validation/rule_tables.h"
