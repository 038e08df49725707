// libFuzzer target for the configuration file ("ZUzuz_Cfg.cfg") and the
// flags file ("Korvix.Ini"). The first byte chooses: even the configuration,
// odd the flags file; the rest is the file. Each is loaded from a fresh
// record the way start-up loads it, saved, loaded again from a fresh record
// and saved again, and both saves must be the same bytes.

#include "plugin_sandbox.h"

#include "cad/command_line.h"

#include "core/config.h"
#include "core/settings_storage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string configLoadSave() {
    ZUzuz_Config = {};
    ZUzuz_Config.Load();
    ZUzuz_Config.Save(false);
    return fuzzsupport::slurp(Cfg_ConfigPath());
}

std::string flagsLoadSave() {
    {
        Ini_Flags flags;
        flags.Load();
    } // written back here
    return fuzzsupport::slurp(Cfg_IniPath());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openPluginSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool config = data[0] % 2 == 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::wstring path = config ? Cfg_ConfigPath() : Cfg_IniPath();
    if (os::writeFile(path, bytes) != os::Status::ok) std::abort();
    const std::string first = config ? configLoadSave() : flagsLoadSave();
    const std::string second = config ? configLoadSave() : flagsLoadSave();
    fuzzsupport::expectSame(config ? "configuration file" : "flags file", first, second);
    cad::clearCommandLineText(); // what the readers reported is not kept
    return 0;
}
