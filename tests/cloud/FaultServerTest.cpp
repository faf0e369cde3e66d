// The client, the transfer jobs and the populator against a server scripted in
// the test, for answers a real server does not give: a 500, a connection dropped
// in the middle of a body, a malformed listing, a stall, nobody listening.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "CloudTestSupport.h"
#include "cloud/AmazonPopulator.h"
#include "cloud/S3Client.h"
#include "cloud/S3Signer.h"
#include "cloud/Transfer.h"

namespace {

// The error document the 404 answers carry; the reported texts are checked against its code,
// message and RequestId.
const std::string kNoSuchKey =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>NoSuchKey</Code>"
    "<Message>The specified key does not exist.</Message><RequestId>tx9</RequestId></Error>";
const std::string kInternal =
    "<Error><Code>InternalError</Code><Message>We encountered an internal error. Please try "
    "again.</Message></Error>";

// Each test gets its own fault server, settings pointing at it, and a populator for bucket over
// them. Members are built in declared order, so the recording notice is installed before the
// populator, and the server's endpoint exists when the constructor body reads it. The destructor
// body waits for every job before any member goes, so no job outlives the server, the settings or
// the notice.
struct TFixture {
  explicit TFixture(TFaultServer::THandler handler, TS3ClientOptions options = {})
      : server(std::move(handler)) {
    settings.StorageEndpoint = server.Endpoint();
    settings.SetAccount("QF7CE0BHC3QAR6STKQ2B", "secret");
    // This key ID reappears in the Credential of the signed requests checked below.
    populator = std::make_unique<TAmazonPopulator>(&settings, "bucket", options);
  }
  ~TFixture() { EXPECT_TRUE(WaitForJobs()); }
  // Direct calls use the populator's own client and so bypass the transfer jobs.
  TS3Client& client() { return populator->StorageService(); }

  TRecordingNotice notice;
  TFaultServer server;
  TAmazonConnectionInfo settings;
  std::unique_ptr<TAmazonPopulator> populator;
  TScratchDir dir;
};

// True when no temporary download file is left in `dir`.
bool NoPartFiles(const TScratchDir& dir) {
  // A temporary download file is recognised by .part- in its name, and only the top level of the
  // folder is scanned.
  for (const auto& name : dir.List())
    if (name.find(".part-") != std::string::npos) return false;
  return true;
}

// A 500 with an error document: the call fails, but since an answer came, Failure stays s3fNone.
// The status message is built from the reason, Message and Code, and Describe gives the same text.
TEST(S3Fault, ServerErrorsBecomeStatusMessages) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(500, "Internal Server Error", kInternal));
  });
  TS3Response resp;
  EXPECT_FALSE(f.client().DeleteObject("bucket", "a.pdf", resp));
  EXPECT_EQ(resp.StatusCode, 500);
  EXPECT_EQ(resp.Failure, s3fNone);
  EXPECT_EQ(resp.StatusMessage,
            "Internal Server Error - We encountered an internal error. Please try again. "
            "(InternalError)");
  EXPECT_EQ(resp.Describe(), resp.StatusMessage);

  // A failing upload job says so on the status line and is not counted as a success.
  std::string src = f.dir.Write("up.pdf", "data");
  std::atomic<int> finishedOk{0}, finishedBad{0};
  // The listener runs on each job notification; only finished jobs are counted, split by whether
  // they succeeded.
  auto l = std::make_shared<std::function<void(TCloudTransferJob&)>>([&](TCloudTransferJob& j) {
    if (j.JobStatus() == tjsFINISHED) (j.Succeeded() ? finishedOk : finishedBad)++;
  });
  TCloudTransferManager::Instance().AddListener(l);
  ASSERT_TRUE(f.populator->UploadFile(TLocalFile("up.pdf", f.dir.Path(), lftFile), ""));
  ASSERT_TRUE(WaitForJobs());
  TCloudTransferManager::Instance().RemoveListener(l);
  EXPECT_EQ(finishedOk, 0);
  EXPECT_EQ(finishedBad, 1);
  // The failed job posts its message once, the same text the direct call produced.
  EXPECT_EQ(f.notice.Posted(), std::vector<std::string>{resp.StatusMessage});
}

// Every failed download must leave the target as it was, with no .part- file behind and the same
// message both posted and in the outcome.
TEST(S3Fault, FailedDownloadsLeaveTheTargetAlone) {
  // /missing answers 404 with an error document, /cut promises 1000 bytes and
  // sends 100, /stall never answers. The other targets exist and are no regular
  // files: the rename that ends a download would replace them with one.
  TFixture f(
      [](int fd, const TFaultServer::TRequest& req, TFaultServer& server) {
        std::string line = req.Line();
        if (line.starts_with("GET /missing")) {
          TFaultServer::Send(fd, TFaultServer::Answer(404, "Not Found", kNoSuchKey));
        } else if (line.starts_with("GET /cut")) {
          TFaultServer::Send(
              fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'));
        } else if (line.starts_with("GET /stall")) {
          // The handler blocks until the server stops, so the client's stall limit, the second
          // option set to 1 below, is what ends this request.
          server.WaitForStop();
        } else {
          TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "body"));
        }
      },
      TS3ClientOptions{5, 1, {}});
  namespace fs = std::filesystem;
  const std::string d = f.dir.Path();
  // These targets exist but are not regular files: a link to /dev/null, a fifo, a folder and a
  // link to that folder. The download must refuse each of them without a request.
  fs::create_symlink("/dev/null", d + "devnull");
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0600), 0);
  fs::create_directory(d + "folder");
  fs::create_symlink(d + "folder", d + "folderlink");
  struct TCase {
    const char* key;
    const char* posted;    // the status text, or the start of it
    fs::file_type before;  // of the target (not following links); none: absent
  };
  const TCase cases[] = {
      {"missing", "Not Found - The specified key does not exist. (NoSuchKey)",
       fs::file_type::not_found},
      {"cut", "연결 오류 : ", fs::file_type::not_found},
      {"stall", "연결 오류 : ", fs::file_type::not_found},
      {"devnull", "파일 오류 : ", fs::file_type::symlink},
      {"fifo", "파일 오류 : ", fs::file_type::fifo},
      {"folder", "파일 오류 : ", fs::file_type::directory},
      {"folderlink", "파일 오류 : ", fs::file_type::symlink},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    f.notice.Clear();
    // The request count taken before each case shows whether a refused target was turned away
    // before any request.
    const size_t requestsBefore = f.server.Requests().size();
    TCloudFile entry(c.key, "bucket", "", cftFile);
    // True means only that the job started; its failure shows in the posted status and in the
    // outcome.
    ASSERT_TRUE(f.populator->DownloadFile(entry, d));
    const TTransferOutcomePtr outcome = f.populator->LastTransfer();
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(WaitForJobs());
    std::vector<std::string> posted = f.notice.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].starts_with(c.posted)) << posted[0];
    // The caller learns the same from the job's outcome.
    EXPECT_TRUE(outcome->Finished());
    EXPECT_FALSE(outcome->Succeeded());
    EXPECT_EQ(outcome->Message(), posted[0]);
    // symlink_status does not follow links, so a link must still be the link itself, and an absent
    // target must still be absent.
    EXPECT_EQ(fs::symlink_status(d + c.key).type(), c.before);
    EXPECT_TRUE(NoPartFiles(f.dir));
    if (c.before != fs::file_type::not_found) {
      // A refusal names the full local target path.
      EXPECT_NE(posted[0].find(d + c.key), std::string::npos) << posted[0];
      EXPECT_EQ(f.server.Requests().size(), requestsBefore);  // refused before asking
    }
  }
  // The device behind the link was neither replaced nor turned into a file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // An existing file is replaced only by a complete answer.
  const std::string target = f.dir.Write("plan.pdf", "the old content");
  TS3Response resp;
  // Called directly, the cut body is a transport failure, and the existing file keeps its old
  // content because only a complete download replaces it.
  EXPECT_FALSE(f.client().GetObjectToFile("bucket", "cut", target, resp));
  EXPECT_EQ(resp.Failure, s3fTransport);
  EXPECT_EQ(TScratchDir::Read(target), "the old content");
  EXPECT_TRUE(NoPartFiles(f.dir));
}

// A shorter download must not leave the tail of the longer old file behind: the target holds
// exactly the new body.
TEST(S3Fault, ADownloadReplacesALongerFileExactly) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "short"));
  });
  const std::string target = f.dir.Write("a.pdf", "a much longer old content");
  TS3Response resp;
  ASSERT_TRUE(f.client().GetObjectToFile("bucket", "a.pdf", target, resp));
  EXPECT_EQ(TScratchDir::Read(target), "short");
  EXPECT_TRUE(NoPartFiles(f.dir));
  // Through a job, the starter learns of the success.
  ASSERT_TRUE(f.populator->DownloadFile(TCloudFile("b.pdf", "bucket", "", cftFile), f.dir.Path()));
  const TTransferOutcomePtr outcome = f.populator->LastTransfer();
  ASSERT_TRUE(outcome && WaitForJobs());
  EXPECT_TRUE(outcome->Succeeded());
  EXPECT_EQ(outcome->Message(), "");
  EXPECT_EQ(TScratchDir::Read(f.dir.Path() + "b.pdf"), "short");
}

// A new download gets 0666 with the umask's bits cleared: 077 gives 0600, 022 gives 0644, and 002
// gives 0664. A replaced file keeps its own mode whatever the umask, so 0644 survives a 077 umask.
TEST(S3Fault, DownloadedFilesGetTheUmasksModeOrKeepTheReplacedFilesMode) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "new content"));
  });
  struct TCase {
    mode_t umask;
    int existing;  // the mode of the file replaced, or -1 for a new file
    mode_t expected;
  };
  const TCase cases[] = {
      {077, -1, 0600},   {022, -1, 0644},   {002, -1, 0664},
      {022, 0600, 0600}, {077, 0644, 0644}, {000, 0640, 0640},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string name = "file" + std::to_string(n++) + ".kx5";
    SCOPED_TRACE(name);
    const std::string target = f.dir.Path() + name;
    if (c.existing >= 0) {
      f.dir.Write(name, "old");
      ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    // The umask is process-wide and the job's thread creates the file, so it is set before the job
    // starts and restored only after every job ends. The assertions come after the restore, so a
    // failing one cannot leave the umask changed.
    const mode_t previous = umask(c.umask);
    // Through a job, as the windows download.
    const bool started =
        f.populator->DownloadFile(TCloudFile(name, "bucket", "", cftFile), f.dir.Path());
    const TTransferOutcomePtr outcome = f.populator->LastTransfer();
    const bool ended = WaitForJobs();
    umask(previous);
    ASSERT_TRUE(started && outcome && ended);
    EXPECT_TRUE(outcome->Succeeded()) << outcome->Message();
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(TScratchDir::Read(target), "new content");
  }
}

TEST(S3Fault, AJobOutlivesThePopulatorThatStartedIt) {
  // A sign-in replaces the populator while a download is still on its way.
  std::atomic<bool> released{false};
  // The handler holds the answer until released, so the job is surely in flight when the populator
  // goes; released is atomic because the handler runs on the server's thread.
  TFixture f([&](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "the drawing"));
  });
  ASSERT_TRUE(
      f.populator->DownloadFile(TCloudFile("plan.pdf", "bucket", "", cftFile), f.dir.Path()));
  while (f.server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The populator is destroyed while its job waits on the server; the job still completes, writes
  // the file and posts nothing.
  f.populator.reset();
  released = true;
  ASSERT_TRUE(WaitForJobs());
  EXPECT_TRUE(f.notice.Posted().empty());
  EXPECT_EQ(TScratchDir::Read(f.dir.Path() + "plan.pdf"), "the drawing");
}

// A listing cut off inside a Key: GetCurrentFiles fails but still hands back an empty list and
// shows one message, which LastError keeps.
TEST(S3Fault, MalformedListingsAndADeadServerAreReported) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "<ListBucketResult><Contents><Key>"));
  });
  TCloudFilesPtr files;
  EXPECT_FALSE(f.populator->GetCurrentFiles(files));
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->Count(), 0u);
  ASSERT_EQ(f.notice.Messages().size(), 1u);
  EXPECT_TRUE(f.notice.Messages()[0].starts_with("잘못된 응답 : ")) << f.notice.Messages()[0];
  EXPECT_EQ(f.populator->LastError(), f.notice.Messages()[0]);

  // Nobody listening on the port.
  TAmazonConnectionInfo dead;
  {
    // A server made and destroyed within this block leaves an endpoint where nobody listens.
    TFaultServer gone([](int, const TFaultServer::TRequest&, TFaultServer&) {});
    dead.StorageEndpoint = gone.Endpoint();
  }
  // This second populator uses the dead endpoint; its failures still reach the fixture's recording
  // notice.
  TAmazonPopulator pop(&dead, "bucket", TS3ClientOptions{2, 2, {}});
  f.notice.Clear();
  EXPECT_FALSE(pop.GetCurrentFiles(files));
  ASSERT_EQ(f.notice.Messages().size(), 1u);
  EXPECT_TRUE(f.notice.Messages()[0].starts_with("연결 오류 : "));
  EXPECT_EQ(pop.LastError(), f.notice.Messages()[0]);
  f.notice.Clear();
  std::string src = f.dir.Write("x.pdf", "x");
  // A listing failure is shown as a message, while an upload job's failure is posted as status, so
  // Posted is checked here.
  ASSERT_TRUE(pop.UploadFile(TLocalFile("x.pdf", f.dir.Path(), lftFile), ""));
  ASSERT_TRUE(WaitForJobs());
  ASSERT_EQ(f.notice.Posted().size(), 1u);
  EXPECT_TRUE(f.notice.Posted()[0].starts_with("연결 오류 : "));
}

TEST(S3Fault, ListedNamesStayInsideTheirLevel) {
  // A faulty or hostile answer: names of another level, and names that would
  // step out of the download folder, are not listed.
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(
        fd, TFaultServer::Answer(200, "OK",
                                 "<ListBucketResult><IsTruncated>false</IsTruncated>"
                                 "<Contents><Key>p/good.pdf</Key><Size>1</Size></Contents>"
                                 "<Contents><Key>p/../../evil.pdf</Key><Size>1</Size></Contents>"
                                 "<Contents><Key>p/sub/deep.pdf</Key><Size>1</Size></Contents>"
                                 "<Contents><Key>p/..</Key><Size>1</Size></Contents>"
                                 "<Contents><Key>q/other.pdf</Key><Size>1</Size></Contents>"
                                 "<Contents><Key>x</Key><Size>1</Size></Contents>"
                                 "<CommonPrefixes><Prefix>p/s/</Prefix></CommonPrefixes>"
                                 "<CommonPrefixes><Prefix>q/r/</Prefix></CommonPrefixes>"
                                 "</ListBucketResult>"));
  });
  // SetPath with p lists the level under p/: a key directly in it becomes a file, and a common
  // prefix directly in it becomes a folder named without its slash. Keys with .. parts, deeper
  // keys, keys outside p/ and the q/r/ prefix are dropped, leaving 2 entries.
  TCloudFilesPtr files;
  f.populator->SetPath("bucket", "p", files);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->Count(), 2u);
  EXPECT_NE(files->Find("good.pdf"), nullptr);
  ASSERT_NE(files->Find("s"), nullptr);
  EXPECT_EQ(files->Find("s")->FileType, cftFolder);
}

TEST(S3Fault, ListingsAskForEncodedNamesAndListThemDecoded) {
  // Two pages of URL-encoded names; the second is asked for after NextMarker,
  // decoded and encoded again for the query.
  TFixture f([](int fd, const TFaultServer::TRequest& req, TFaultServer&) {
    // The second page is the one whose request carries a marker.
    const bool second = req.Line().find("marker=") != std::string::npos;
    const std::string body =
        second ? "<Contents><Key>p/tab%09x.kx5</Key><Size>2</Size></Contents>"
                 "<Contents><Key>p/nul%00.kx5</Key><Size>2</Size></Contents>"
                 "<IsTruncated>false</IsTruncated>"
               : "<Contents><Key>p/a%01b.kx5</Key><Size>1</Size></Contents>"
                 "<CommonPrefixes><Prefix>p/dir+%E2%80%8B%0A/</Prefix></CommonPrefixes>"
                 "<NextMarker>p/nl%0Ax</NextMarker><IsTruncated>true</IsTruncated>";
    TFaultServer::Send(
        fd, TFaultServer::Answer(200, "OK",
                                 "<ListBucketResult><EncodingType>url</EncodingType>" + body +
                                     "</ListBucketResult>"));
  });
  TCloudFilesPtr files;
  // Both pages are followed and their entries merged into one list.
  ASSERT_TRUE(f.populator->SetPath("bucket", "p", files)) << f.populator->LastError();
  std::vector<std::string> names;
  for (const auto& e : files->Items()) names.push_back(e->Name);
  // A name with NUL cannot become a local file name and is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"dir \xE2\x80\x8B\n",
                                             "a\x01"
                                             "b.kx5",
                                             "tab\tx.kx5"}));
  auto reqs = f.server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // Query parameters come in sorted order, encoding-type=url is asked for, and the slash in the
  // prefix is sent as %2F.
  EXPECT_EQ(reqs[0].Line(), "GET /?delimiter=%2F&encoding-type=url&prefix=p%2F HTTP/1.1");
  // The marker is the decoded NextMarker encoded again, so its newline goes out as %0A.
  EXPECT_EQ(reqs[1].Line(),
            "GET /?delimiter=%2F&encoding-type=url&marker=p%2Fnl%0Ax&prefix=p%2F HTTP/1.1");
  EXPECT_TRUE(f.notice.Messages().empty());
}

// An upload whose source is missing fails in its job with a file error naming the path. One bigger
// than MaxPutSize is refused before any job, with a message shown rather than posted.
TEST(S3Fault, UploadsThatCannotBeSentAreReportedWithoutARequest) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", ""));
  });
  // A source that is gone by the time the job runs.
  f.populator->UploadFolder(f.dir.Path() + "gone.pdf", "gone.pdf");
  ASSERT_TRUE(WaitForJobs());
  ASSERT_EQ(f.notice.Posted().size(), 1u);
  EXPECT_TRUE(f.notice.Posted()[0].starts_with("파일 오류 : " + f.dir.Path() + "gone.pdf"));

  // Larger than one request may carry (a sparse file: no disk is used).
  const std::string huge = f.dir.Path() + "huge.kx5";
  { std::ofstream(huge) << ""; }
  std::filesystem::resize_file(huge, TS3Client::MaxPutSize + 1);
  // UploadFile returns false here, and no job is started.
  EXPECT_FALSE(f.populator->UploadFile(TLocalFile("huge.kx5", f.dir.Path(), lftFile), ""));
  ASSERT_EQ(f.notice.Messages().size(), 1u);
  EXPECT_TRUE(f.notice.Messages()[0].starts_with("파일이 너무 큽니다"));
  TS3Response resp;
  EXPECT_FALSE(f.client().PutObjectFromFile("bucket", "huge.kx5", huge, resp));
  EXPECT_EQ(resp.Failure, s3fTooLarge);
  // Neither the missing source nor the oversize file led to a request.
  EXPECT_TRUE(f.server.Requests().empty());
}

TEST(S3Fault, AnUploadWhoseFileShrankSinceHashingFailsAtOnce) {
  // The file loses its second half between the hash pass and the sending: the
  // server would wait for the announced rest until the stall timeout.
  TFixture f([](int fd, const TFaultServer::TRequest&,
                TFaultServer&) { TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", "")); },
             TS3ClientOptions{5, 30, {}});
  // 2 << 20 is 2 MiB of data; the hook cuts the file to 1 << 20, 1 MiB, once the server has the
  // request head.
  const std::string src = f.dir.Write("plan.pdf", std::string(2 << 20, 'p'));
  f.server.SetOnHead([&](const TFaultServer::TRequest&) { truncate(src.c_str(), 1 << 20); });
  const auto start = std::chrono::steady_clock::now();
  TS3Response resp;
  EXPECT_FALSE(f.client().PutObjectFromFile("bucket", "plan.pdf", src, resp));
  // The stall limit here is 30 seconds, so ending within 10 shows the short read was noticed at
  // once rather than waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The failure is laid on the local file, and Describe appends a reason after the path.
  EXPECT_EQ(resp.Failure, s3fLocalFile);
  EXPECT_EQ(resp.Describe(), "파일 오류 : " + src + " (전송 중에 파일이 바뀌었습니다)");
}

TEST(S3Fault, ListingFollowsTruncatedPagesWithoutNextMarker) {
  // A truncated page without NextMarker (S3 leaves it out without a delimiter):
  // the next page starts after the last name of the page, key or common prefix.
  struct TCase {
    const char* delimiter;
    const char* firstPage;  // inside ListBucketResult, after IsTruncated true
    const char* marker;     // expected in the second request
  };
  const TCase cases[] = {
      {"",
       "<Contents><Key>a/1</Key><Size>1</Size></Contents>"
       "<Contents><Key>a/2</Key><Size>1</Size></Contents>",
       "marker=a%2F2&"},
      {"/",
       "<Contents><Key>a/1</Key><Size>1</Size></Contents>"
       "<CommonPrefixes><Prefix>a/p/</Prefix></CommonPrefixes>",
       "marker=a%2Fp%2F&"},
      {"/",
       "<CommonPrefixes><Prefix>a/p/</Prefix></CommonPrefixes>"
       "<CommonPrefixes><Prefix>a/q/</Prefix></CommonPrefixes>",
       "marker=a%2Fq%2F&"},
  };
  // Each case gets a new fixture, so the server's request list starts empty and the second request
  // is the follow-up page.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.firstPage);
    TFixture f([&](int fd, const TFaultServer::TRequest& req, TFaultServer&) {
      const bool second = req.Line().find("marker=") != std::string::npos;
      std::string body =
          second ? "<ListBucketResult><IsTruncated>false</IsTruncated>"
                   "<Contents><Key>a/z</Key><Size>1</Size></Contents>"
                 : std::string("<ListBucketResult><IsTruncated>true</IsTruncated>") + c.firstPage;
      TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", body + "</ListBucketResult>"));
    });
    TS3ListResult r;
    TS3Response resp;
    // ListObjects follows the pages itself: the two items of the first page and a/z of the second
    // make 3.
    ASSERT_TRUE(f.client().ListObjects("bucket", "a/", c.delimiter, r, resp)) << resp.Describe();
    ASSERT_FALSE(r.Objects.empty());
    EXPECT_EQ(r.Objects.back().Key, "a/z");
    EXPECT_EQ(r.Objects.size() + r.CommonPrefixes.size(), 3u);
    auto reqs = f.server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    // In case 1 there are only keys, so the marker is the last key, a/2; in cases 2 and 3 a common
    // prefix comes last and is used.
    EXPECT_NE(reqs[1].Line().find(c.marker), std::string::npos) << reqs[1].Line();
  }
}

TEST(S3Fault, RequestsCarryTheirHeaders) {
  TFixture f([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", ""));
  });
  const std::string empty = f.dir.Write("empty.pdf", "");
  TS3Response resp;
  ASSERT_TRUE(f.client().PutObjectFromFile("bucket", "u/a b+%.pdf", empty, resp));
  ASSERT_TRUE(f.client().CreateBucket("newbucket", resp));
  // The settings change under a client: it keeps signing with its own pair.
  f.settings.SetAccount("AKIDOTHERACCOUNT0000", "other-secret");
  f.client().DeleteObject("bucket", "d/../x/./y.pdf", resp);
  auto reqs = f.server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  // Dot segments are parts of the key: sent as signed, never resolved.
  EXPECT_EQ(reqs[2].Line(), "DELETE /d/../x/./y.pdf HTTP/1.1");
  // Still the first key ID, though the settings now hold another account.
  EXPECT_TRUE(reqs[2]
                  .Header("authorization")
                  .starts_with("AWS4-HMAC-SHA256 Credential=QF7CE0BHC3QAR6STKQ2B/"));

  const auto& put = reqs[0];
  // The key's space, plus and percent are encoded as %20, %2B and %25, while its slash is kept.
  EXPECT_EQ(put.Line(), "PUT /u/a%20b%2B%25.pdf HTTP/1.1");
  // The bucket goes in the host name, in front of the endpoint, not in the path.
  EXPECT_EQ(put.Header("host"), "bucket." + f.server.Endpoint());
  EXPECT_EQ(put.Header("content-length"), "0");
  // An empty body is signed with the hash of empty input.
  EXPECT_EQ(put.Header("x-amz-content-sha256"), S3Sign::EmptyPayloadHash);
  EXPECT_EQ(put.Header("x-amz-acl"), "private");
  EXPECT_TRUE(
      put.Header("authorization").starts_with("AWS4-HMAC-SHA256 Credential=QF7CE0BHC3QAR6STKQ2B/"));
  // The credential scope names ap-northeast-2 as its region.
  EXPECT_NE(put.Header("authorization").find("/ap-northeast-2/s3/aws4_request"), std::string::npos);
  EXPECT_TRUE(put.body.empty());

  const auto& create = reqs[1];
  EXPECT_EQ(create.Line(), "PUT / HTTP/1.1");
  // CreateBucket sends a body naming the region in LocationConstraint, and its content hash is the
  // SHA-256 of that body.
  EXPECT_EQ(create.Header("host"), "newbucket." + f.server.Endpoint());
  EXPECT_EQ(create.Header("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_NE(create.body.find("<LocationConstraint>ap-northeast-2</LocationConstraint>"),
            std::string::npos);
  EXPECT_EQ(create.Header("x-amz-content-sha256"), S3Sign::Sha256Hex(create.body));
}

// Six uploads and six downloads run at once. Each job must report WAITING on the thread that
// started it and a successful FINISHED on another thread, and nothing else, since any other notice
// counts in other.
TEST(S3Fault, ConcurrentJobsNotifyFromTheRightThreads) {
  TFixture f([](int fd, const TFaultServer::TRequest& req, TFaultServer&) {
    // GETs get 4096 bytes; PUTs and the DELETE get an empty body.
    TFaultServer::Send(
        fd, TFaultServer::Answer(
                200, "OK", req.Line().starts_with("GET") ? std::string(4096, 'd') : std::string()));
  });
  const auto creator = std::this_thread::get_id();
  std::mutex lock;
  int waitingOnCreator = 0, finishedElsewhere = 0, other = 0;
  auto l = std::make_shared<std::function<void(TCloudTransferJob&)>>([&](TCloudTransferJob& j) {
    std::lock_guard g(lock);
    const bool onCreator = std::this_thread::get_id() == creator;
    if (j.JobStatus() == tjsWAITING && onCreator)
      ++waitingOnCreator;
    else if (j.JobStatus() == tjsFINISHED && !onCreator && j.Succeeded())
      ++finishedElsewhere;
    else
      ++other;
  });
  TCloudTransferManager::Instance().AddListener(l);
  constexpr int kEach = 6;
  for (int i = 0; i < kEach; ++i) {
    std::string name = "f" + std::to_string(i) + ".pdf";
    f.dir.Write("up/" + name, std::string(1000 + i, 'u'));
    ASSERT_TRUE(f.populator->UploadFile(TLocalFile(name, f.dir.Path() + "up/", lftFile), ""));
    // The download folder down does not exist beforehand and is given without a trailing slash,
    // yet all six files end up in it.
    ASSERT_TRUE(
        f.populator->DownloadFile(TCloudFile(name, "bucket", "", cftFile), f.dir.Path() + "down"));
  }
  // A listing on this thread while the jobs run.
  TS3Response resp;
  f.client().DeleteObject("bucket", "x", resp);
  ASSERT_TRUE(WaitForJobs());
  TCloudTransferManager::Instance().RemoveListener(l);
  EXPECT_EQ(waitingOnCreator, 2 * kEach);
  EXPECT_EQ(finishedElsewhere, 2 * kEach);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(f.dir.List("down").size(), static_cast<size_t>(kEach));
  EXPECT_TRUE(f.notice.Posted().empty());
}

}  // namespace

namespace {

// A download's body sent in `chunks` pieces with a pause between them.
void SendSlowly(int fd, const std::string& body, int chunks, int pauseMs) {
  // The header goes first, then the body in pieces of size / chunks bytes (400000 / 8 = 50000
  // below) with pauseMs after each; a size that does not divide leaves a shorter last piece.
  TFaultServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n");
  const size_t piece = body.size() / static_cast<size_t>(chunks);
  for (size_t off = 0; off < body.size(); off += piece) {
    TFaultServer::Send(fd, body.substr(off, piece));
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

}  // namespace

// A slow download of 400,000 bytes in 8 pieces 60 ms apart, about half a second in all, and an
// upload of 3,000,000 bytes are watched from outside through their outcome while they run.
TEST(S3Fault, AJobsOutcomeFollowsItsBytesAndTellsItsEnd) {
  const std::string body(400000, 'k');
  TFixture f([&](int fd, const TFaultServer::TRequest& req, TFaultServer&) {
    if (req.Line().starts_with("GET"))
      SendSlowly(fd, body, 8, 60);
    else
      TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", ""));
  });
  struct TCase {
    TTransferJobType type;
    const char* name;
    int64_t size;
  };
  const TCase cases[] = {{tjtDOWNLOAD, "slow.kx5", int64_t(body.size())},
                         {tjtUPLOAD, "up.pdf", 3000000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.type == tjtUPLOAD) {
      f.dir.Write(c.name, std::string(size_t(c.size), 'u'));
      ASSERT_TRUE(f.populator->UploadFile(TLocalFile(c.name, f.dir.Path(), lftFile), ""));
    } else {
      ASSERT_TRUE(f.populator->DownloadFile(TCloudFile(c.name, "bucket", "", cftFile),
                                            f.dir.Path() + "in/"));
    }
    const TTransferOutcomePtr outcome = f.populator->LastTransfer();
    ASSERT_TRUE(outcome);
    // The end is told once, on the job's thread, after the outcome is known.
    std::mutex lock;
    std::condition_variable cv;
    int told = 0;
    bool knownWhenTold = false;
    // The callback is given after the job has started and may race its end; either way it must run
    // exactly once.
    outcome->OnFinished([&] {
      std::lock_guard g(lock);
      ++told;
      knownWhenTold = outcome->Finished();
      cv.notify_all();
    });
    // Figures seen while it runs never go back and never pass the size.
    std::vector<int64_t> seen;
    while (!outcome->Finished()) {
      const int64_t total = outcome->BytesTotal(), done = outcome->BytesDone();
      // A total of 0 means the size is not known yet; until it is, no figure is recorded.
      if (total > 0) {
        EXPECT_EQ(total, c.size);
        EXPECT_LE(done, total);
        // Only changes are recorded, so seen holds the figures in the order met, and is_sorted
        // then shows they never went back.
        if (seen.empty() || seen.back() != done) seen.push_back(done);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
      std::unique_lock g(lock);
      ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return told > 0; }));
    }
    ASSERT_TRUE(WaitForJobs());
    EXPECT_TRUE(outcome->Succeeded()) << outcome->Message();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(knownWhenTold);
    EXPECT_EQ(outcome->BytesDone(), c.size);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    if (c.type == tjtDOWNLOAD) {
      // The download's pauses make several intermediate figures visible; the upload is not
      // required to show any.
      EXPECT_GT(seen.size(), 2u);  // it rose on the way
    }
    // A callback given after the end runs at once.
    bool late = false;
    outcome->OnFinished([&] { late = true; });
    EXPECT_TRUE(late);
  }
}

TEST(S3Fault, CancelledJobsEndPromptlyAndLeaveNoPartialFile) {
  // The store takes the request and then sends nothing (download: part of the
  // body first); the client's own stall limit is far away.
  TFixture f(
      [](int fd, const TFaultServer::TRequest& req, TFaultServer& server) {
        if (req.Line().starts_with("GET"))
          TFaultServer::Send(
              fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(30000, 'p'));
        // After its part the handler blocks until the server stops, which only the fixture's end
        // does; the second option of 600 keeps the client's stall limit out of the way.
        server.WaitForStop();
      },
      TS3ClientOptions{5, 600, {}});
  f.dir.Write("up.pdf", std::string(200000, 'u'));
  const std::string target = f.dir.Path() + "plan.kx5";
  struct TCase {
    const char* tag;
    bool upload;
    bool throughManager;  // cancelled as the program's close does
  };
  const TCase cases[] = {{"download, its outcome", false, false},
                         {"download, every job", false, true},
                         {"upload, every job", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.tag);
    f.notice.Clear();
    if (c.upload)
      ASSERT_TRUE(f.populator->UploadFile(TLocalFile("up.pdf", f.dir.Path(), lftFile), ""));
    else
      ASSERT_TRUE(
          f.populator->DownloadFile(TCloudFile("plan.kx5", "bucket", "", cftFile), f.dir.Path()));
    const TTransferOutcomePtr outcome = f.populator->LastTransfer();
    ASSERT_TRUE(outcome);
    // Well under way: the server holds it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The test waits until the job is visibly under way, with all 30000 sent bytes for a download
    // or any byte for an upload, giving up after 10 seconds.
    while (outcome->BytesDone() < (c.upload ? 1 : 30000) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(outcome->Finished());
    // CancelAll reaches every job through the manager, while Cancel reaches only this outcome's
    // own job.
    if (c.throughManager)
      TCloudTransferManager::Instance().CancelAll();
    else
      outcome->Cancel();
    // Ended within curl's next look (about a second), not the stall limit.
    ASSERT_TRUE(WaitForJobs(std::chrono::seconds(10)));
    EXPECT_TRUE(outcome->Finished());
    EXPECT_FALSE(outcome->Succeeded());
    // A cancel is reported as a connection error with its own reason, and neither a part file nor
    // the target is left.
    EXPECT_EQ(outcome->Message(), "연결 오류 : 전송이 취소되었습니다");
    EXPECT_TRUE(NoPartFiles(f.dir));
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}
