#include "disc_picker.h"

// The command line is not read: the picker asks for everything it needs.
int main() {
    return bkw::discPickMain();
}
