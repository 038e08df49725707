// The plug-in's start-up and unload: the sequences that bring every part of
// the plug-in into working order when the host loads the module, and take it
// down again when the host unloads it.
#pragma once

#include "cad/modules.h"

#include <string>
#include <vector>

// Loads the plug-in's resource module (the "res" folder beside the module
// file, else the one of the build) and adds it to the class library's chain.
void App_AttachResources(cad::AppId appId);
// Takes the resource module out of the chain again.
void App_DetachResources();

void App_OnLoad(cad::AppId appId);
void App_OnUnload();

// Registers the custom entity classes in their order: the frame markers,
// the signature classes, then the put-frame preview.
void App_RegisterClasses();
// Deletes them in the order of registration.
void App_DeleteClasses();

// The classes whose entities live only while the module runs (markers, the
// temporary signature and the put-frame preview).
const std::vector<std::wstring>& App_TemporaryClassNames();
// Erases, in every open drawing, the entities of the temporary classes;
// returns how many were erased.
int App_EraseTemporaryEntities();
