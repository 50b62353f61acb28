// A launch target for the end-to-end cases: proves it ran by writing
// launched.txt next to itself, with the folder it was started in.
//
// The test polls for launched.txt while this program runs, so the marker is
// written under another name and renamed: it appears whole or not at all.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Room after a folder of up to MAX_PATH characters for either name.
  char path[MAX_PATH + 32];
  char partial[MAX_PATH + 32];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  while (n > 0 && path[n - 1] != '\\') --n;
  lstrcpyA(path + n, "launched.txt");
  lstrcpyA(partial, path);
  lstrcpyA(partial + n, "launched.partial");
  char folder[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  HANDLE file = CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL wrote = WriteFile(file, folder, length, &written, nullptr);
  CloseHandle(file);
  if (!wrote || written != length) return 1;
  return MoveFileA(partial, path) ? 0 : 1;
}
