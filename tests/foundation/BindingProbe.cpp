// A library that calls a function of its own, which the program that opens it also defines.
extern "C" int penwick_binding_probe_value() {
    return 1;
}

extern "C" int penwick_binding_probe() {
    return penwick_binding_probe_value();
}
