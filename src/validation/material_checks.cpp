#include "validation/material_checks.h"
