#pragma once

// The print jobs of the scheduler CUPS_SERVER names, read through libcups for the printing tests:
// the newest job of a queue, its state as it moves on, and its attributes as the scheduler keeps
// them (Get-Job-Attributes).
#include <cups/cups.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace ZelkTest {

struct CupsJob
{
    int id = 0;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string title;
};

// The queue's newest job; id 0 when it has none.
inline CupsJob NewestCupsJob(const std::string& queue)
{
    cupsSetServer(nullptr);
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    CupsJob newest;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > newest.id)
            newest = {jobs[i].id, jobs[i].state, jobs[i].title ? jobs[i].title : ""};
    cupsFreeJobs(count, jobs);
    return newest;
}

// Waits (up to the limit) until the queue's newest job has reached a state from `least` on
// (completed is 9, cancelled 7, aborted 8); the job as last seen.
inline CupsJob WaitForCupsJob(const std::string& queue, ipp_jstate_t least, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    CupsJob job = NewestCupsJob(queue);
    while (job.state < least && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        job = NewestCupsJob(queue);
    }
    return job;
}

// The job's attributes of the job-template and description groups, each as its first value's text.
inline std::map<std::string, std::string> CupsJobAttributes(int id)
{
    cupsSetServer(nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    std::map<std::string, std::string> attributes;
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    for (ipp_attribute_t* attribute = response ? ippFirstAttribute(response) : nullptr; attribute;
         attribute = ippNextAttribute(response)) {
        if (!ippGetName(attribute))
            continue;
        char text[1024];
        ippAttributeString(attribute, text, sizeof text);
        attributes[ippGetName(attribute)] = text;
    }
    ippDelete(response);
    return attributes;
}

} // namespace ZelkTest
