// VyrProfileChoices.h: SVyrProfileChoices, the profile options as a front
// end (command line, viewer, Python) is given them: each one given or left
// to its default. The rules that tie them to the rest of a request are
// written here once, so that every front end applies the same ones:
//   - a region reads its own samples, as it did before the profile layer
//     existed, unless any of these options is given (even at its default
//     value): then the profile layer (CVyrProfiler) reads the path;
//   - reading the nearest pixel is order 0, so another order given with it
//     contradicts it.
//
//   SVyrProfileChoices choices;
//   choices.width = 5;
//   if (choices.OrderContradicts(nearest)) ... // refuse the request
//   if (choices.AnyGiven()) profiler.Profile(path, choices.Resolve(nearest), &values);
#pragma once

#include <vyr/VyrProfileOptions.h>

#include <optional>

struct SVyrProfileChoices {
  std::optional<int> width;
  std::optional<EVyrReduce> reduce;
  std::optional<int> order;
  std::optional<EVyrBorderMode> mode;
  std::optional<double> cval;

  /// True when any option is given: the profile layer reads the path rather
  /// than the region itself.
  bool AnyGiven() const noexcept {
    return width.has_value() || reduce.has_value() || order.has_value() || mode.has_value() || cval.has_value();
  }
  /// True when an order other than 0 is given with nearest reading.
  bool OrderContradicts(bool nearest) const noexcept { return nearest && order.has_value() && *order != 0; }
  /// The options: those given, the defaults of SVyrProfileOptions for the
  /// rest, order 0 when `nearest` and no order is given. Not checked
  /// (CVyrProfiler::Check does that).
  SVyrProfileOptions Resolve(bool nearest) const noexcept {
    SVyrProfileOptions options;
    options.width = width.value_or(options.width);
    options.reduce = reduce.value_or(options.reduce);
    options.order = order.value_or(nearest ? 0 : options.order);
    options.mode = mode.value_or(options.mode);
    options.cval = cval.value_or(options.cval);
    return options;
  }
};
