/*
 * Reports success for the menu background without drawing or writing anything.
 */
#include "Scene.h"
bool MakeMenuBackground(const std::string&, const std::vector<SImage>&) { return true; }
