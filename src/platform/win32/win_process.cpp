#include "platform/win32/win_process.h"

#include <windows.h>

namespace zp::win32 {

namespace {

// One job for every child; its handle is never closed, so only the program's end closes it.
HANDLE killOnCloseJob()
{
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
            info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(created, JobObjectExtendedLimitInformation, &info, sizeof info);
        }
        return created;
    }();
    return job;
}

} // namespace

bool killWithThisProgram(unsigned long processId)
{
    const HANDLE job = killOnCloseJob();
    if (job == nullptr)
        return false;
    HANDLE handle = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (handle == nullptr)
        return false;
    const bool assigned = AssignProcessToJobObject(job, handle) != FALSE;
    CloseHandle(handle);
    return assigned;
}

} // namespace zp::win32
