// A program this process feeds through a pipe to its standard input: the video encoder.
// fed_child_posix.cpp and fed_child_windows.cpp implement it.
//
// Index
//  - findProgram     where a program is on PATH
//  - FedChild        started with its input from a pipe, its output and errors into a file
//  - feedChild       write to it
//  - finishFedChild  end its input, wait for it, bounded; stopFedChild, kill it now
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace arena::platform {

// Where `program` (a bare name) is found on PATH's absolute entries, or empty.
std::string findProgram(const std::string& program);

// Started with its standard input reading a pipe that this process writes, and its standard output
// and error into `logPath` (created anew: an entry of that name, a link too, is removed first). The
// pipe is made as large as the system lets this process make one (Linux: up to fs.pipe-max-size), so
// that large writes (video frames) go in few steps.
// `argv[0]` is looked up on PATH. Where this is not available (the Windows build), start returns
// false and says so.
struct FedChild {
    long long id = -1;  // process id; -1 when none runs
    int input = -1;     // the pipe's write end
};
bool startFedChild(const std::vector<std::string>& argv, const std::string& logPath, FedChild& child,
                   std::string* error);

// Writes all of `data`; false with why when the child has stopped reading (it ended).
bool feedChild(FedChild& child, const void* data, std::size_t size, std::string* error);

// Closes the child's input and waits up to `timeoutMs` for it to end, then kills it. Its exit
// status; -1 when it ended by a signal or was killed at the limit.
int finishFedChild(FedChild& child, int timeoutMs);

// Kills the child at once and leaves the rest to finishFedChild: its input stays open (another thread
// may be writing to it; that write now fails) and it is reaped there.
void stopFedChild(FedChild& child);

}  // namespace arena::platform
