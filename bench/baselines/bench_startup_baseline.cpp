// The least a full-screen program does: start ncurses on the terminal, draw one line, wait for a
// key and give the terminal back. The start-up and memory benchmarks measure against it.

#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  mvaddstr(3, 19, "Baseline ready: press a key");
  refresh();
  getch();
  endwin();
  return 0;
}
