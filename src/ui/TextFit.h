#pragma once

// The scale (at most 1) at which a text `wide` pixels wide at its own size stands whole in
// `room` pixels: the ratio of the two, then smaller steps while the text, measured again at the
// scale (widthAt: fonts come in whole sizes, so the ratio alone can leave it a pixel too wide),
// still does not fit; never below a fifth.
template <class WidthAt>
double ScaleToFit(double wide, double room, WidthAt widthAt)
{
    if (room <= 0 || wide <= room)
        return 1.0;
    double tried = room / wide;
    for (double scale = tried; scale > 0.2; scale *= 0.95) {
        tried = scale;
        if (widthAt(scale) <= room)
            break;
    }
    return tried;
}
