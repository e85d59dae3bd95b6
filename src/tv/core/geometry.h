#pragma once

// Points and rectangles in character cells. A rectangle holds its top-left
// corner `a` and its bottom-right corner `b`; the right column and the bottom
// row are exclusive, so (0,0)-(80,25) is a whole 80x25 screen.

#include <algorithm>

struct TPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const TPoint&, const TPoint&) = default;
  TPoint& operator+=(const TPoint& p) {
    x += p.x;
    y += p.y;
    return *this;
  }
  TPoint& operator-=(const TPoint& p) {
    x -= p.x;
    y -= p.y;
    return *this;
  }
  friend TPoint operator+(TPoint l, const TPoint& r) { return l += r; }
  friend TPoint operator-(TPoint l, const TPoint& r) { return l -= r; }
};

class TRect {
 public:
  TPoint a;
  TPoint b;

  constexpr TRect() = default;
  constexpr TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  constexpr TRect(TPoint p1, TPoint p2) : a(p1), b(p2) {}

  // Moves both corners by (dx, dy).
  TRect& Move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Widens the rectangle by dx on the left and right and dy on top and bottom;
  // negative values shrink it.
  TRect& Grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Keeps only the part shared with r; an empty result stays empty.
  TRect& Intersect(const TRect& r) {
    a.x = std::max(a.x, r.a.x);
    a.y = std::max(a.y, r.a.y);
    b.x = std::min(b.x, r.b.x);
    b.y = std::min(b.y, r.b.y);
    return *this;
  }
  // Grows to the smallest rectangle holding both.
  TRect& Union(const TRect& r) {
    a.x = std::min(a.x, r.a.x);
    a.y = std::min(a.y, r.a.y);
    b.x = std::max(b.x, r.b.x);
    b.y = std::max(b.y, r.b.y);
    return *this;
  }
  bool Contains(const TPoint& p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  bool Equals(const TRect& r) const { return a == r.a && b == r.b; }
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }

  friend bool operator==(const TRect& l, const TRect& r) { return l.Equals(r); }
};
