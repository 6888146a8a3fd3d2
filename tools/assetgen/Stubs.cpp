#include "Scene.h"
bool MakeSeedPictures(const std::string&, std::vector<SImage>&) { return true; }
bool MakeMenuBackground(const std::string&, const std::vector<SImage>&) { return true; }
bool MakePhotos(const std::string&, const std::vector<SImage>&) { return true; }
bool MakeMarks(const std::string&) { return true; }
bool MakeDialogPieces(const std::string&) { return true; }
bool MakeSounds(const std::string&) { return true; }
