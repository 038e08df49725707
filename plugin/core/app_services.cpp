/*
 * Defines the service pointers, null until providers install them, and the shared links.
 */
#include "core/app_services.h"

Sign_Services* App_SignServices = nullptr;
Plot_Services* App_PlotServices = nullptr;
App_Links& App_LinkedServicesInstance() {
    static App_Links links;
    return links;
}
App_Links& App_LinkedServices = App_LinkedServicesInstance();
