// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scheme_colours.h"

#include <cmath>

namespace {
// Builds the colours the program draws with from a palette, and shifts a colour towards white or
// black until it stands out enough from its background. ColoursFor fills a SchemeColours, whose
// OnPanel, OnGraph and OnConsole go through Readable only when its dark flag is set. Readable in
// turn relies on Contrast, which compares the luminances of two colours. Nothing is kept between
// calls, so a changed palette needs a new ColoursFor call.
double Channel(int c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(const QColor& c) {
  return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}
constexpr double kReadable = 4.5;

// The colours of meaning: console lines, alarms and values, traces.
constexpr struct {
  const char* what;
  TColor colour;
} kMeanings[] = {{"black text", Black},     {"red: error, alarm, trace 1", Red}, {"blue: warning, alarm, trace 2", Blue},
                 {"dark green: debug, trace 3", DarkGreen}, {"light blue", LightBlue}, {"orange", Orange},
                 {"magenta", Magenta}};
}  // namespace

bool IsDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour is put on top, so the order of the arguments does not matter. White and
  // black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(TColor meaning, const QColor& background) {
  QColor c(meaning.r, meaning.g, meaning.b);
  if (Contrast(c, background) >= kReadable) return c;
  // At a luminance of 0.18 white gives 1.05 / 0.23 = 4.57 and black 0.23 / 0.05 = 4.6, so on
  // either side of this limit the chosen target itself reaches kReadable.
  const bool lighten = Luminance(background) < 0.18;
  // Towards white (or black) in small steps: the hue stays, the lightness moves.
  const QColor target = lighten ? QColor(255, 255, 255) : QColor(0, 0, 0);
  // Each mix starts from c and not from the previous mix, so rounding errors do not add up, and
  // the first one that reads is the nearest to the original colour.
  for (int step = 1; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed(static_cast<int>(std::lround(c.red() + (target.red() - c.red()) * t)),
                       static_cast<int>(std::lround(c.green() + (target.green() - c.green()) * t)),
                       static_cast<int>(std::lround(c.blue() + (target.blue() - c.blue()) * t)));
    if (Contrast(mixed, background) >= kReadable) return mixed;
  }
  return target;
}

SchemeColours ColoursFor(const QPalette& palette) {
  SchemeColours s;
  s.dark = IsDarkPalette(palette);
  if (!s.dark) {
    s.panel = QColor(LightGrey.r, LightGrey.g, LightGrey.b);
    s.panel_text = QColor(Black.r, Black.g, Black.b);
    s.graph = QColor(White.r, White.g, White.b);
    s.graph_frame = QColor(Grey.r, Grey.g, Grey.b);
    s.console = QColor(White.r, White.g, White.b);
    s.work_area = palette.color(QPalette::Dark);
    return s;
  }
  s.panel = palette.color(QPalette::Window);
  s.panel_text = palette.color(QPalette::WindowText);
  s.graph = palette.color(QPalette::Base);
  s.graph_frame = palette.color(QPalette::Mid);
  s.console = palette.color(QPalette::Base);
  s.work_area = palette.color(QPalette::Dark);
  return s;
}

std::vector<ColourPair> ProgramColourPairs(const SchemeColours& colours) {
  std::vector<ColourPair> pairs = {{"item names on the panel", colours.panel_text, colours.panel},
                                   {"graph labels", colours.OnGraph(Black), colours.graph}};
  for (const auto& m : kMeanings) {
    pairs.push_back({m.what, colours.OnPanel(m.colour), colours.panel});
    pairs.push_back({m.what, colours.OnGraph(m.colour), colours.graph});
    pairs.push_back({m.what, colours.OnConsole(m.colour), colours.console});
  }
  return pairs;
}
