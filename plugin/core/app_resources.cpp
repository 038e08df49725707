/*
 * Holds the plug-in's resource handle, and makes it current for each App_ResourceScope's lifetime,
 * restoring the previous module afterwards.
 */
#include "core/app_resources.h"

ui::ResourceHandle App_Resources;

App_ResourceScope::App_ResourceScope() {
    if (!App_Resources) return;
    m_Previous = ui::setResourceModule(App_Resources);
    m_Active = true;
}

App_ResourceScope::~App_ResourceScope() {
    if (m_Active) ui::setResourceModule(m_Previous);
}
