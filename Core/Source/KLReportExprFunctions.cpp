// The expression-function base has no behaviour of its own; this source keeps the module's
// one-header-one-source shape.
#include "KLReportExprFunctions.h"
