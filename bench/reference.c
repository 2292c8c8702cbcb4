/* The floor a run can reach: the same system calls as matice for the two
 * benchmark runs (one well-formed size line, then the end of the input),
 * and nothing else. Not a second implementation: it trusts its input. */

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

static char held[128];
static unsigned held_count;
static int each_statement;

/* Like matice's, the final write-out's result matters; the others' are not
 * looked at, as the floor does no more than it must. */
static int write_out(void) {
  int ok = held_count == 0 || write(1, held, held_count) == (ssize_t)held_count;
  held_count = 0;
  return ok;
}

static void append(const char* bytes, unsigned count) {
  while (count-- > 0) {
    held[held_count++] = *bytes++;
    if (held_count == sizeof held) write_out();
  }
}

static void end_statement(void) {
  if (each_statement) write_out();
}

int main(void) {
  static const char prompt[] = "Zadej rozmer matice: ";
  static const char title[] = "Tisk matice\r\n";
  char input[128];
  struct stat status;
  int size = 0;

  signal(SIGPIPE, SIG_IGN);
  fcntl(1, F_GETFD);
  fstat(1, &status);
  each_statement = S_ISCHR(status.st_mode);
  append(prompt, sizeof prompt - 1);
  end_statement();

  fcntl(0, F_GETFD);
  ssize_t count = read(0, input, sizeof input);
  for (ssize_t i = 0; i < count && input[i] >= '0' && input[i] <= '9'; ++i)
    size = size * 10 + input[i] - '0';

  append(title, sizeof title - 1);
  end_statement();
  for (int row = 1; row <= size; ++row) {
    for (int column = 1; column <= size; ++column) {
      append((row + column) % 2 == 0 ? "  *" : "   ", 3);
      end_statement();
    }
    append("\r\n", 2);
    end_statement();
  }
  if (read(0, input, sizeof input) < 0) _exit(1);
  _exit(write_out() ? 0 : 1);
}
