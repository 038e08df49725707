#include "core/app_services.h"

Sign_Services* App_SignServices = nullptr;
Plot_Services* App_PlotServices = nullptr;
App_Links App_LinkedServices;
