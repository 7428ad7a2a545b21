// A view that reaches into the shell above it; the services below it are fine.
#include "gui/services/ui_services.h"
#include "gui/shell/tamix_app.h"
