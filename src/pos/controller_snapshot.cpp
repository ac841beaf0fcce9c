#include "pos/controller.h"

json::object PosController::snapshot() const {
    return {};
}
void PosController::restore(const json::object&) {}
