/*
 * Supplies the class implementation of a component otherwise defined in its header.
 */
#include "KLDialogs.h"

KL_IMPLEMENT_CLASS(TColorDialog, TComponent) {}
