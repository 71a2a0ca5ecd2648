#pragma once
// File, directory and memory services: the installer's thin layer over the system. Every other
// subsystem reaches files, directories and memory blocks through these operations. File names
// are DOS-style short strings (C:\PRODUCT\DOCUMENT\, INSTALL.HLP); the file stand-in under
// platform/ maps them onto the Linux file system. Failure is reported as -1 and leaves no other
// trace; only memory exhaustion is fatal (runtime error 216).

#include <cstdint>
#include <string>

#include "os/short_string.h"

namespace os {

using FileHandle = int32_t;  // -1 when an open failed

// Open modes, as the installer passes them.
inline constexpr uint32_t kOpenReadShared = 0x40;       // read only, others may read and write
inline constexpr uint32_t kOpenReadWriteShared = 0x42;  // read and write, others too

// File attributes.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrVolume = 0x08;  // never searched for
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchived = 0x20;
inline constexpr uint32_t kAttrAnyEntry = 0x37;  // what FileQuery searches with

// MS-DOS packed last-write time in the low 16 bits, packed date in the high 16 bits.
using DosStamp = uint32_t;

// The result of a directory search.
struct FindRecord {
  uint16_t time = 0;  // last-write time (MS-DOS packed)
  uint16_t date = 0;  // last-write date (MS-DOS packed)
  uint32_t size = 0;
  uint32_t attributes = 0;
  ShortString name;
  int32_t search_handle = -1;  // -1 when no search is open
};

// Plain memory copy of count bytes; the regions may overlap. Returns count.
int32_t CopyBytes(const void* source, void* destination, int32_t count);

// Obtains a read-write block of size bytes, owned by the caller until MemFree. A block that
// cannot be obtained ends the program with fatal runtime error 216.
void MemAlloc(void*& block, uint32_t size);
// Gives a block back; failure ends the program with fatal runtime error 216.
void MemFree(void* block);

// Opens an existing file. Returns the handle, or -1.
FileHandle FileOpenRead(const ShortString& name, uint32_t mode);
// Creates the file, or empties it when it exists. Returns the handle, or -1.
FileHandle FileCreate(const ShortString& name, uint32_t mode);
// Returns 0, or -1.
int32_t FileClose(FileHandle handle);
// Returns the file's size in bytes, or -1.
int32_t FileSize(FileHandle handle);
// Moves the file position to offset bytes from the start. Returns the new position, or -1.
int32_t FileSeek(FileHandle handle, int32_t offset);
// Sets the file's last-write date and time; failures are ignored.
void FileSetStamp(FileHandle handle, DosStamp stamp);
// Returns the number of bytes written (below count on a full disk), or -1.
int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count);
// Returns the number of bytes read (below count at the end of the file), or -1.
int32_t FileRead(FileHandle handle, void* buffer, int32_t count);
// Reads from offset bytes after the file's start, without using or moving the handle's
// position. Returns the number of bytes read (below count at the end of the file), or -1.
int32_t FileReadAt(FileHandle handle, int64_t offset, void* buffer, int32_t count);
// The file's size in bytes, a file beyond 2 GiB included; -1 when it cannot be told.
int64_t FileLength(FileHandle handle);
// Returns 0, or -1 (also when the file does not exist).
int32_t FileDelete(const ShortString& name);

// Starts a search for name (which may hold the wildcards * and ?). The volume attribute is
// always cleared from attributes. Returns 0 and fills record when an entry was found; -1
// otherwise, with record.search_handle -1.
int32_t FindFirst(const ShortString& name, uint32_t attributes, FindRecord& record);
// Ends the record's search; nothing when its handle is -1.
void FindClose(FindRecord& record);
// Looks name up (directories too). Returns 0 and sets size and stamp when found, -1 otherwise.
int32_t FileQuery(const ShortString& name, int32_t& size, DosStamp& stamp);

// Creates every missing level of path, outermost first; a drive prefix is never created.
// Reports nothing: a level that could not be made shows when a file inside it cannot be made.
void MakeDirPath(const ShortString& path);

// Loads the whole file into a new block of exactly its size with one read. Returns the bytes
// read, or -1 when the file cannot be opened or read (no block is obtained when the open fails;
// after a failed read the block still belongs to the caller).
int32_t LoadWholeFile(const ShortString& name, uint8_t*& block);

// LoadWholeFile for a file named by a host path, whose bytes reach the system as they are: no
// code-page mapping and no short-string limit. The companion files beside the executable are
// loaded this way, so that any folder the user keeps the program in works. As with DOS names, a
// last component that does not exist as written is found without regard to ASCII letter case.
int32_t LoadWholeHostFile(const std::string& host_path, uint8_t*& block);

// A host file read at positions of any size (a one-file installer is a program with its package
// appended, and may be larger than 2 GiB). OpenHostFileAt returns -1 when path is no file that can
// be read; HostFileLength the size in bytes, or -1; ReadHostFileAt reads count bytes at offset,
// all of them or false.
FileHandle OpenHostFileAt(const std::string& host_path);
int64_t HostFileLength(FileHandle handle);
bool ReadHostFileAt(FileHandle handle, int64_t offset, void* buffer, int32_t count);

// Loads length bytes at offset of the file at host_path (exactly that path) into a new block.
// Returns length, or -1 (and no block) when the file cannot be opened or those bytes cannot be
// read.
int32_t LoadHostFilePart(const std::string& host_path, int64_t offset, int32_t length,
                         uint8_t*& block);

}  // namespace os
