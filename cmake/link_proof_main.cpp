// The program that a layer's library is linked into whole, with only the
// layers below it: an unresolved symbol means the layer calls upwards.
int main() { return 0; }
