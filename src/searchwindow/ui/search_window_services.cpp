/*
 * Holds the one services object that callers share and fill in.
 */
#include "searchwindow/ui/search_window_services.h"

SearchWindowServices& SearchWindowServicesRegistry() {
    static SearchWindowServices services;
    return services;
}
