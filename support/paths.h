// Small helpers on file paths. Destination buffers hold at least 260 bytes.
#pragma once

int GetExeDirectory(char* destination);
void GetPathDirectory(char* destination, const char* path);
char* GetCurrentDir();  // new[]'d text owned by the caller (delete[]), or null
const char* GetFileNamePart(const char* path);
int ChangeExtension(char* path, const char* extension);  // 0 on success, 1 on failure
