/*
 * Asks for a tape's type, speed and hour counter, then turns counter readings into minutes until a
 * zero reading ends the run. RunProgram sets up the screen, string store and keyboard, and Program
 * takes its steps in a fixed order, because the type and speed choose the default hour counter and
 * the calibration that the conversions use. The steps share one cursor and fixed rows, so each
 * relies on where the last one left off. The run ends by exception, which RunProgram turns into
 * its result.
 */
#include "flow/program.h"

#include <optional>
#include <string>
#include <vector>

#include "console/keyboard_tone.h"
#include "console/single/single.h"
#include "console/string_store.h"
#include "console/text_screen.h"
#include "flow/digit_field.h"
#include "model/counter_model.h"
#include "model/tape.h"
#include "model/tape_tables.h"
#include "texts/screens.h"

namespace quillmere {

namespace {

// `n` must not be negative: the cast would make -1 a huge size, and building the string would
// throw.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// `n` blanks and then `text`, as one item.
std::string Indented(int n, std::string_view text) {
  std::string item = Blanks(n);
  item += text;
  return item;
}

class Program {
 public:
  Program(TextScreen& screen, Keyboard& keyboard, StringStore& store)
      : screen_(screen), keyboard_(keyboard), store_(store) {}

  [[noreturn]] void Run() {
    Start();
    Title();
    AskTapeType();
    AskSpeed();
    AskHourCounter();
    ConversionScreen();
    ConversionLoop();
  }

 private:
  void Line(std::string_view text) { screen_.PrintItem(text, Ending::kEndLine); }
  void Stay(std::string_view text) { screen_.PrintItem(text, Ending::kStay); }
  void At(int row, int column) { screen_.SetPosition(row, column); }
  Single Read() { return DigitField(screen_, keyboard_, store_); }

  void Start() {
    // The labels live in the string store for the whole run, as every string does.
    for (std::string_view label : TapeTypeLabels) labels_.emplace_back(store_, label);
    for (std::string_view label : SpeedLabels) labels_.emplace_back(store_, label);
    screen_.SetColours(15, 5, 5);  // bright white on magenta
    screen_.ClearScreen();
  }

  void Title() {
    namespace s = screens;
    for (std::string_view line :
         {s::kTitle, std::string_view(), s::kNotice[0], std::string_view(), s::kNotice[1],
          s::kNotice[2], s::kNotice[3], std::string_view(), s::kNotice[4], s::kNotice[5]}) {
      Line(line);
    }
    // Any key goes on; it is not looked at and gets no tone.
    while (Length(keyboard_.KeyPoll()) == 0) keyboard_.AwaitInput();
    screen_.ClearScreen();
  }

  // A modelled type is kept and ends the loop. A known type without a model gets its message on
  // row 10 and the prompt again on row 11; an unknown name gets the error on row 10 and the prompt
  // again on row 3.
  void AskTapeType() {
    Line(screens::kTitle);
    Line("");
    for (;;) {
      Stay(screens::kTapeTypePrompt);
      const std::optional<TapeType> type = TapeTypeNamed(Read());
      if (type && IsModelled(*type)) {
        type_ = *type;
        break;
      }
      if (type) {
        // Asked again below the message, where the cursor now is.
        At(10, 1);
        Line(screens::kOnlyTwoTypes);
        continue;
      }
      At(10, 1);
      Line(screens::kTapeTypeError);
      At(3, 40);
      Line(Blanks(5));
      At(3, 1);
    }
    At(10, 1);
    Line(Blanks(37));  // wipes the message row
  }

  void AskSpeed() {
    for (;;) {
      At(5, 1);
      Stay(screens::kSpeedPrompt);
      if (const std::optional<Speed> speed = SpeedNamed(Read())) {
        speed_ = *speed;
        return;
      }
      At(5, 1);
      // Wipes columns 1 to 66 of the prompt's row, so that nothing of the refused answer is left
      // beside the next one.
      Stay(Blanks(66));
      At(18, 1);
      Line(screens::kSpeedError);  // stays until the next clear
    }
  }

  void AskHourCounter() {
    At(7, 1);
    Stay(screens::kDefaultHourCounter);
    screen_.PrintItem(DefaultHourCounter(type_, speed_), Ending::kStay);
    Stay(screens::kNewValueOrReturn);
    // The answer is read only after the default is on the screen. Type and speed must be settled
    // by now, as both the default and the calibration depend on them.
    calibration_ = Calibrate(type_, speed_, Read());
  }

  void ConversionScreen() {
    screen_.ClearScreen();
    Line(Indented(15, screens::kConversionTitle));
    Line("");
    Line(Indented(15, screens::kZeroToEnd));
    Line("");
    Line("");
    Stay(screens::kTapeTypeIs);
    Stay(TapeTypeLabel(type_));
    Stay(screens::kTapeSpeedIs);
    Stay(SpeedLabel(speed_));
    Stay(screens::kHourCounterIs);
    screen_.PrintItem(calibration_.hour_counter, Ending::kEndLine);
  }

  [[noreturn]] void ConversionLoop() {
    for (;;) {
      // Five line ends lead from row 7 to the prompt on row 12; the move to row 7 at the end of
      // each pass makes the next one land there too.
      for (int i = 0; i < 5; ++i) Line("");
      Stay(Indented(15, screens::kEnterCounter));
      const Single c = Read();
      // Tested before the conversion, so a zero reading from here never reaches ConvertCounter.
      if (c.IsZero()) Exit();

      At(22, 1);
      Line(Blanks(76));
      At(22, 33);
      Line(screens::kWorking);  // on the screen while the conversion runs
      const Single m = ConvertCounter(type_, speed_, c, calibration_);

      At(22, 1);
      Stay(Indented(15, screens::kCounterValueOf));
      screen_.PrintItem(c, Ending::kStay);
      Stay(screens::kIs);
      screen_.PrintItem(m, Ending::kStay);
      std::string tail(screens::kMinutesIntoTheTape);
      // The ten blanks overwrite leftovers of the working message just past the end of the answer.
      tail += Blanks(10);
      Line(tail);

      At(12, 1);
      // Clears the old prompt and reading; the answer on row 22 stays until the next reading is
      // in.
      Line(Blanks(65));
      At(7, 1);
    }
  }

  [[noreturn]] void Exit() {
    screen_.SetColours(std::nullopt, 0, 0);
    screen_.ClearScreen();
    screen_.EndProgram();
  }

  TextScreen& screen_;
  Keyboard& keyboard_;
  StringStore& store_;
  std::vector<StoredString> labels_;
  // Starting values only: both questions assign their field before a later step reads it.
  TapeType type_ = TapeType::kT60;
  Speed speed_ = Speed::kSP;
  Calibration calibration_;
};

}  // namespace

ProgramEnd RunProgram(Host& host) {
  try {
    TextScreen screen(host);
    StringStore store;
    Keyboard keyboard(host, screen, store);
    // A Failure is caught in here because FatalError needs the screen, which is gone once the
    // outer block is left. What FatalError throws passes on to the outer handlers.
    try {
      Program(screen, keyboard, store).Run();
    } catch (const Failure& failure) {
      screen.FatalError(failure);
    }
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const HostEnd& end) {
    return EndOf(end);
  }
}

}  // namespace quillmere
