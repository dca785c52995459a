#pragma once
// A received file on its way to disk. The data goes into a new temporary
// file in the destination's folder, created exclusively (never through a
// link, never over anything) with mode 0600 and written only through the
// descriptor of that create. Only a whole file is moved to its
// destination; until then nothing there is touched, and a transfer that
// does not complete removes the temporary file and nothing else.
//
// Thread: the owner thread. A direct-transfer worker writes through its
// own duplicate of the descriptor (Duplicate()) while the owner leaves the
// file alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

class ReceivedFile
{
public:
    enum class Destination
    {
        // The received-files folder: the file takes the first free name of
        // "name", "name (1)" ... at the moment it is complete, so it never
        // replaces anything, whatever appeared there meanwhile.
        FreeName,
        // A path the user chose: a complete file replaces what is there.
        Replace,
    };

    // Creates the temporary file beside `path` (for FreeName a missing
    // folder is created first). Null when it cannot be created, or when a
    // chosen path names a folder.
    static std::unique_ptr<ReceivedFile> Create(const wxString& path, Destination destination);
    // Removes the temporary file unless the file was moved into place.
    ~ReceivedFile();

    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;

    // A new descriptor of the temporary file, the caller's to close; -1
    // when none could be made.
    int Duplicate() const;
    // Empties the file: a data path starting again from the first byte.
    bool Truncate();
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t length);
    // Flushes the file and moves it to its destination. False when that
    // fails; the temporary file is then gone too.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

    // The destination; after Commit, where the file went.
    const wxString& GetPath() const { return m_path; }
    const std::string& GetTemporaryPath() const { return m_temporary; }

private:
    ReceivedFile(int fd, std::string temporary, const wxString& path, Destination destination);
    bool MoveToFreeName();

    int m_fd;
    std::string m_temporary;
    wxString m_path;
    Destination m_destination;
};
