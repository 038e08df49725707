// A shared library that is no module of the host: it exports no acrxEntryPoint.
extern "C" int hostTestNothing() {
    return 42;
}
