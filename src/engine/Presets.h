#pragma once
// The built-in C64 palettes. The VICE preset is the start-up palette.

#include "engine/Colour.h"

namespace glyphmill {

// WinVice 2.3.
inline constexpr Palette kVicePreset = {
    MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(146, 74, 64),
    MakeColor(132, 197, 204), MakeColor(147, 81, 182),  MakeColor(114, 177, 75),
    MakeColor(72, 58, 170),   MakeColor(213, 223, 124), MakeColor(153, 105, 45),
    MakeColor(103, 82, 0),    MakeColor(193, 129, 120), MakeColor(96, 96, 96),
    MakeColor(138, 138, 138), MakeColor(179, 236, 145), MakeColor(134, 122, 222),
    MakeColor(179, 179, 179)};

// CCS64 3.8.
inline constexpr Palette kCcsPreset = {
    MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(104, 47, 32),
    MakeColor(108, 169, 186), MakeColor(112, 53, 138),  MakeColor(83, 144, 58),
    MakeColor(45, 31, 125),   MakeColor(192, 208, 105), MakeColor(112, 74, 25),
    MakeColor(61, 50, 0),     MakeColor(160, 100, 84),  MakeColor(62, 62, 62),
    MakeColor(105, 105, 105), MakeColor(156, 222, 130), MakeColor(105, 89, 191),
    MakeColor(153, 153, 153)};

// The palette Philip "Pepto" Timmermann measured and published.
inline constexpr Palette kPeptoPreset = {
    MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(104, 55, 43),
    MakeColor(112, 164, 178), MakeColor(111, 61, 134),  MakeColor(88, 141, 67),
    MakeColor(53, 40, 121),   MakeColor(184, 199, 111), MakeColor(111, 79, 37),
    MakeColor(67, 57, 0),     MakeColor(154, 103, 89),  MakeColor(68, 68, 68),
    MakeColor(108, 108, 108), MakeColor(154, 210, 132), MakeColor(108, 94, 181),
    MakeColor(149, 149, 149)};

// Colodore, the palette Philip "Pepto" Timmermann computes from his model of
// the VIC-II's video signal (www.pepto.de/projects/colorvic/, 2017), as
// www.colodore.com publishes it at its default settings: brightness 50,
// contrast 100, saturation 50.
inline constexpr Palette kColodorePreset = {
    MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(129, 51, 56),
    MakeColor(117, 206, 200), MakeColor(142, 60, 151),  MakeColor(86, 172, 77),
    MakeColor(46, 44, 155),   MakeColor(237, 241, 113), MakeColor(142, 80, 41),
    MakeColor(85, 56, 0),     MakeColor(196, 108, 113), MakeColor(74, 74, 74),
    MakeColor(123, 123, 123), MakeColor(169, 255, 159), MakeColor(112, 109, 235),
    MakeColor(178, 178, 178)};

}  // namespace glyphmill
