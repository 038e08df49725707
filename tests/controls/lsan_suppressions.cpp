// Fontconfig, which cairo uses to find the raster back end's face, keeps its
// caches until the process ends; the leak checker would report them after
// every test that draws text onto a raster.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
