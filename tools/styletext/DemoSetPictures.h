#pragma once

#include "graphics/resources/TexFileWriter.h"

#include <string>
#include <vector>

// The pictures of the demo interface sets, as make-devdata writes them ("Interface\NAME.tex"): the compass, the bar
// and panel pictures, the dialog and main-menu pictures, the message-box frame (256 x 256: the centre, the four
// corners and the four edges in 64-texel cells, each of its own colour), the full-screen background, the menu
// backgrounds "Bkg0000" and "Bkg0100", the main menu's "Bkg0001", the slide-show pages "Bkg0014" and "Bkg0114" and
// the campaign selection's "Bkg0112" (six 256 x 256 images each). Pixel words have red in the low byte.
struct DemoSetPicture
{
    std::string name;
    TexWriterFile file;
};

std::vector<DemoSetPicture> DemoSetPictures();
