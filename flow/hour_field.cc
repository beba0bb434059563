/*
 * Derives the width of the one-hour field from its own prompt: 28 and 25 columns of fixed text
 * leave 27 for number and digits.
 */
#include "flow/hour_field.h"

#include "console/number_text.h"
#include "flow/screens.h"
#include "model/counter_model.h"

namespace quillmere {

std::size_t HourFieldRoom(int t, int s) {
  const std::size_t prompt = screens::kDefaultHourCounter.size() +
                             NumberPrintItem(DefaultHourCounter(t, s)).size() +
                             screens::kNewValueOrReturn.size();
  return 80 - prompt;
}

}  // namespace quillmere
