// Loads one drawing file with the stand-in's reader and reports what the
// reader benchmark (dxf_load.py) compares: entities of model space, seconds
// and the process's peak resident memory.
// usage: dxf_load FILE.dxf

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/symbol_tables.h"

#include "os/path.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxf_load FILE.dxf\n");
        return 2;
    }
    std::filesystem::path file = std::filesystem::absolute(argv[1]);
    std::string root = (std::filesystem::temp_directory_path() / "lumeta_dxf_load").string();
    std::filesystem::create_directories(root);
    os::setRoot(root);
    os::mapDrive(L'D', file.parent_path().string());
    std::wstring name = file.filename().wstring();
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<cad::Database> db;
    cad::DxfError err;
    cad::Status s = cad::readDxfFile(L"D:\\" + name, db, &err);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s != cad::Status::ok) {
        std::fprintf(stderr, "cannot read %s: %ls\n", argv[1], err.message.c_str());
        return 1;
    }
    auto* ms = dynamic_cast<cad::BlockTableRecord*>(db->peek(db->modelSpaceId()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("entities %zu seconds %.3f peak_kb %ld\n", ms ? ms->allEntityIds().size() : 0, seconds,
                usage.ru_maxrss);
    return 0;
}
