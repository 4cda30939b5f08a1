// The hand-drawn generators as the page and the tests in Node.js reach them.
#include <emscripten/bind.h>

EMSCRIPTEN_BINDINGS(qsink) {}
