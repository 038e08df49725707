// The plug-in's start-up and unload: the sequences that bring every part of
// the plug-in into working order when the host loads the module, and take it
// down again when the host unloads it.
#pragma once

#include "cad/modules.h"
#include "cad/rx_class.h"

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

// Registers one custom entity class of the plug-in as the host's class
// macros do: parent "AcDbEntity", versions 33 / 327, proxy flags 0xBFF, the
// class name as DXF name, the application name "KX_Soft_RodozAzad" between
// double quotes. `remembered` keeps the descriptor; registering again with
// it does nothing, and a different class of the name known to the host ends
// the host ("Class mismatch").
void App_RegisterEntityClass(const cad::RxClass*& remembered, const wchar_t* name,
                             cad::RxClass::Factory factory);
// The remembered descriptor, looked up by the name on first use.
const cad::RxClass* App_LookUpClass(const cad::RxClass*& remembered, const wchar_t* name);

// The classes whose entities live only while the module runs (markers, the
// temporary signature and the put-frame preview).
const std::vector<std::wstring>& App_TemporaryClassNames();
// Erases, in every open drawing, the entities of the temporary classes;
// returns how many were erased.
int App_EraseTemporaryEntities();
