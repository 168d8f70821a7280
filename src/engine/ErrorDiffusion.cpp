#include "engine/ErrorDiffusion.h"

#include <array>

namespace glyphmill {
namespace {

struct Neighbour {
  int dx;
  int dy;
  int weight;
};

// In the order the shares are handed out; the weights add up to 200.
constexpr std::array<Neighbour, 12> kKernel = {{{2, 0, 32},
                                                {-3, 1, 12},
                                                {-1, 1, 26},
                                                {1, 1, 30},
                                                {3, 1, 16},
                                                {-2, 2, 12},
                                                {0, 2, 26},
                                                {2, 2, 12},
                                                {-3, 3, 5},
                                                {-1, 3, 12},
                                                {1, 3, 12},
                                                {3, 3, 5}}};

constexpr long double kShareFactor = static_cast<long double>(0.005);

// e x k is formed first, then multiplied by the factor: the order decides the
// last bit of the extended result. The sum is truncated, the share is not.
std::int32_t AddShare(std::int32_t value, double error, int weight) {
  const long double share = static_cast<long double>(error) * weight * kShareFactor;
  return static_cast<std::int32_t>(static_cast<long double>(value) + share);
}

void Spread(std::vector<std::int32_t>& plane, int x, int y, double error) {
  if (error == 0.0) {
    return;  // adding zero shares leaves every value as it is
  }
  for (const Neighbour& n : kKernel) {
    const int nx = x + n.dx;
    const int ny = y + n.dy;
    if (nx < 0 || nx >= kScreenWidth || ny >= kScreenHeight) {
      continue;
    }
    std::int32_t& value = plane[ChannelPlanes::Index(nx, ny)];
    value = AddShare(value, error, n.weight);
  }
}

}  // namespace

// Channels are independent, so each is spread on its own; the result equals
// updating red, green and blue neighbour by neighbour.
void DiffuseError(ChannelPlanes& planes, int x, int y, double redError, double greenError,
                  double blueError) {
  Spread(planes.red, x, y, redError);
  Spread(planes.green, x, y, greenError);
  Spread(planes.blue, x, y, blueError);
}

}  // namespace glyphmill
