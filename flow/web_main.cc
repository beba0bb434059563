// The page's program: the web host, the program, and a fresh start after each end;
// and the answers of its tape labels view.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "answers/chapter_view.h"
#include "flow/program.h"
#include "host/web/keys/keyboard_event.h"
#include "host/web/web_host.h"

namespace {

using namespace quillmere;

WebHost* running = nullptr;  // null between an end and the next start
bool restart = false;
PasteKeys paste;
// Where the page's script puts an event's key and code, or a piece of a
// paste, before it calls in: each NUL-terminated.
char text[1024];

// The tape labels view's fields, and its answer, each where the page's
// script writes and reads them. The view's answers are plain calls that
// never wait, so they may run while the program is suspended in a wait.
std::string view_fields;
std::string view_answer;
// A list far longer than any tape's labels; it keeps the page within its
// fixed memory.
constexpr int kMostViewFields = 100000;

// The answer's parts, apart by RS (0x1e), the table's rows and the notes by
// GS (0x1d) and a row's cells by US (0x1f): no title holds one. The file
// comes last.
std::string PackedRows(const std::vector<ChapterRow>& rows) {
  std::string packed;
  for (const ChapterRow& row : rows) {
    if (!packed.empty()) packed += '\x1d';
    packed += row.reading + '\x1f' + row.start + '\x1f' + row.end + '\x1f' + row.title;
  }
  return packed;
}

std::string Packed(const ChapterViewAnswer& answer) {
  const std::string rows = PackedRows(answer.rows);
  std::string joined;
  for (const std::string& note : answer.notes) joined += (joined.empty() ? "" : "\x1d") + note;
  const std::string notes = joined;
  std::string packed;
  for (const std::string* part :
       {&answer.refusal, &answer.hour, &answer.resolution, &answer.file_name, &answer.media_type,
        &rows, &notes, &answer.past_the_end}) {
    packed += *part + '\x1e';
  }
  return packed + answer.bytes;
}

EM_JS(void, PageEnded, (int ended), { quillmerePage.ended(ended); });

// A key or a tap while the program has ended starts it again, and is taken
// by that: it does not also reach the new run.
bool Restart() {
  if (running) return false;
  restart = true;
  return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quillmere_text() { return text; }

// The event's key and code are in `text`, one after the other; the flags
// are 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 AltGr, 32 text selected. Returns 1
// when the page takes the key, so that the browser does nothing more with it.
EMSCRIPTEN_KEEPALIVE int quillmere_key(int flags) {
  const std::string_view key(text);
  const KeyboardEventInfo event{.key = key,
                                .code = std::string_view(text + key.size() + 1),
                                .shift = (flags & 1) != 0,
                                .ctrl = (flags & 2) != 0,
                                .alt = (flags & 4) != 0,
                                .meta = (flags & 8) != 0,
                                .alt_graph = (flags & 16) != 0,
                                .selection = (flags & 32) != 0};
  const EventKeys keys = KeysOfEvent(event);
  if (keys.kind == EventKeys::kBrowser) return 0;
  if (Restart()) return 1;
  if (keys.kind == EventKeys::kBreak) {
    running->PressBreak();
  } else {
    running->AddKeys(keys.keys);
  }
  return 1;
}

// A piece of pasted text, in `text`; `last` ends the paste.
EMSCRIPTEN_KEEPALIVE void quillmere_paste(int last) {
  std::vector<KeyResult> keys;
  paste.Feed(text, keys);
  if (last) paste.Finish(keys);
  if (running) running->AddKeys(keys);
}

EMSCRIPTEN_KEEPALIVE void quillmere_tap() { Restart(); }

// Room for the view's fields, `size` bytes; null when that is too many.
EMSCRIPTEN_KEEPALIVE char* quillmere_view_fields(int size) {
  if (size < 0 || size > kMostViewFields) return nullptr;
  view_fields.assign(static_cast<std::size_t>(size), '\0');
  return view_fields.data();
}

// The view's fields are the other tape's length and the speed changes,
// the known points, the capture start, the offset, the duration, the join
// switch ("1" when on) and the format, each NUL-terminated, then the label
// list to the end. Tape 0 is the other tape, whose length
// the first field gives. Returns the packed answer's size (at
// quillmere_view_answer()), or -1 for a tape or speed that the form does
// not offer.
EMSCRIPTEN_KEEPALIVE int quillmere_chapters(int t, int s) {
  if (t < 0 || t > 2 || s < 1 || s > 3) return -1;
  std::string_view rest = view_fields;
  auto next = [&] {
    const std::string_view field = rest.substr(0, rest.find('\0'));
    rest.remove_prefix(std::min(rest.size(), field.size() + 1));
    return field;
  };
  // The form's choices are numbered as the screens' tables count them.
  ChapterViewQuestion question{.type = static_cast<TapeType>(std::max(t, 1)),
                               .speed = static_cast<Speed>(s)};
  const std::string_view other_tape = next();
  if (t == 0) question.other_tape = other_tape;
  question.changes = next();
  question.points = next();
  question.capture_start = next();
  question.offset = next();
  question.duration = next();
  question.join_equal = next() == "1";
  question.format = next();
  question.list = rest;
  view_answer = Packed(AnswerChapterView(question));
  return static_cast<int>(view_answer.size());
}

EMSCRIPTEN_KEEPALIVE const char* quillmere_view_answer() { return view_answer.data(); }

}  // extern "C"

int main() {
  for (;;) {
    {
      WebHost host;
      running = &host;
      RunProgram(host);  // its last screen stays on the page
      running = nullptr;
    }
    PageEnded(1);
    restart = false;
    while (!restart) WaitForPage(-1);
    PageEnded(0);
  }
}
