/*
 * Leads the user through the title, three questions and an endless conversion loop, each drawn at
 * fixed screen positions. The questions run in order because each needs the earlier answers: t_
 * and s_ select the default hour counter, and all three feed the calibration that the loop
 * converts with. Nothing returns normally from the run; every end reaches RunProgram as an
 * exception and becomes its result there.
 */
#include "flow/program.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "console/keyboard_tone.h"
#include "console/single.h"
#include "console/string_store.h"
#include "console/text_screen.h"
#include "flow/digit_field.h"
#include "flow/screens.h"
#include "model/counter_model.h"
#include "model/tape_tables.h"

namespace quillmere {

namespace {

// `n` must not be negative: the cast would turn it into an enormous length.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// `n` blanks and then `text`, as one item.
std::string Indented(int n, std::string_view text) {
  std::string item = Blanks(n);
  item += text;
  return item;
}

// Which of the `answers` v equals, counted from 1 (numbers compared as
// numbers, so 060 is 60); 0 for none.
int ChoiceOf(Single v, std::initializer_list<int> answers) {
  // The place in the list is the code the model works with: a typed 120 among {60, 120} gives 2, a
  // typed 6 among {2, 4, 6} gives 3. That leaves 0 free to mean no match.
  int index = 1;
  for (int answer : answers) {
    if (v == FromWholeNumber(answer)) return index;
    ++index;
  }
  return 0;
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

  void AskTapeType() {
    Line(screens::kTitle);
    Line("");
    for (;;) {
      Stay(screens::kTapeTypePrompt);
      const Single v = Read();
      t_ = ChoiceOf(v, {60, 120});
      if (t_ != 0) break;
      if (v == FromWholeNumber(180)) {
        // Asked again below the message, where the cursor now is.
        At(10, 1);
        Line(screens::kOnlyTwoTypes);
        continue;
      }
      At(10, 1);
      Line(screens::kTapeTypeError);
      // The prompt is 41 columns wide, so these five blanks cover columns 40 to 44: its final "T-"
      // and the first three digits typed. The prompt is then written again over row 3.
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
      s_ = ChoiceOf(Read(), {2, 4, 6});
      if (s_ != 0) return;
      At(5, 1);
      // Covers the 60 columns of the prompt and six typed digits before the question is asked
      // again on the same row.
      Stay(Blanks(66));
      At(18, 1);
      Line(screens::kSpeedError);  // stays until the next clear
    }
  }

  void AskHourCounter() {
    At(7, 1);
    Stay(screens::kDefaultHourCounter);
    // HourFieldRoom measures these same three items; an item added or changed here has to be
    // matched there.
    screen_.PrintItem(DefaultHourCounter(t_, s_), Ending::kStay);
    Stay(screens::kNewValueOrReturn);
    // Enter alone reads as 0, which stands for keeping the table value. The next screen therefore
    // shows calibration_.hour_counter, not what was typed.
    calibration_ = Calibrate(t_, s_, Read());
  }

  void ConversionScreen() {
    screen_.ClearScreen();
    Line(Indented(15, screens::kConversionTitle));
    Line("");
    Line(Indented(15, screens::kZeroToEnd));
    Line("");
    Line("");
    Stay(screens::kTapeTypeIs);
    Stay(TapeTypeLabel(t_));
    Stay(screens::kTapeSpeedIs);
    Stay(SpeedLabel(s_));
    Stay(screens::kHourCounterIs);
    screen_.PrintItem(calibration_.hour_counter, Ending::kEndLine);
  }

  [[noreturn]] void ConversionLoop() {
    for (;;) {
      // Each round starts on row 7, so five empty lines put the prompt on row 12, the row blanked
      // at the end of the round.
      for (int i = 0; i < 5; ++i) Line("");
      Stay(Indented(15, screens::kEnterCounter));
      const Single c = Read();
      // Enter without digits also reads as 0 and ends the program.
      if (c.IsZero()) Exit();

      At(22, 1);
      Line(Blanks(76));
      At(22, 33);
      Line(screens::kWorking);  // on the screen while the conversion runs
      const Single m = ConvertCounter(t_, s_, c, calibration_);

      // No wipe is needed first: the fixed text alone is 58 columns wide, past column 45 where the
      // working message ends.
      At(22, 1);
      Stay(Indented(15, screens::kCounterValueOf));
      screen_.PrintItem(c, Ending::kStay);
      Stay(screens::kIs);
      screen_.PrintItem(m, Ending::kStay);
      std::string tail(screens::kMinutesIntoTheTape);
      tail += Blanks(10);
      Line(tail);

      At(12, 1);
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
  int t_ = 0;
  int s_ = 0;
  Calibration calibration_;
};

}  // namespace

ProgramEnd RunProgram(Host& host) {
  try {
    TextScreen screen(host);
    StringStore store;
    Keyboard keyboard(host, screen, store);
    try {
      Program(screen, keyboard, store).Run();
    } catch (const Failure& failure) {
      // The screen is declared outside the inner try so that it still exists here. FatalError has
      // to leave by an exception too, which the outer handlers catch, since no return follows it.
      screen.FatalError(failure);
    }
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const HostEnd& end) {
    return EndOf(end);
  }
}

}  // namespace quillmere
