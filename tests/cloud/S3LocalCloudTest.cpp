// The client, the transfer jobs and the populator against the local cloud: an
// S3 server on loopback that checks every signature (endpoint from
// VORNEX7_S3_ENDPOINT, set by the "localcloud" fixture).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "CloudTestSupport.h"
#include "cloud/AmazonPopulator.h"
#include "cloud/S3Client.h"
#include "cloud/Transfer.h"
#include "platform/AsciiCase.h"

namespace {

const char* const kName = "QF3NZ8RWT2XKM5DLYP7C";
const char* const kKey = "Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C";

// Each test works in a bucket of its own, created here and emptied and removed
// afterwards.
class S3LocalCloud : public ::testing::Test {
 protected:
  // Builds a populator over a bucket name unique to this process and test, such as "vxtest-4321-2"
  // for process 4321's second test; the static counter keeps tests in one run from sharing a
  // bucket, and the process id keeps parallel runs apart.
  void SetUp() override {
    TCloudConnection conn(kName, kKey, "Amazon", &settings);
    static int counter = 0;
    bucket = "vxtest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    populator = GetPopulator(&conn, bucket);
    ASSERT_NE(populator, nullptr);
    TS3Response resp;
    // client() casts the populator to TAmazonPopulator, so the tests rely on GetPopulator having
    // made that type for "Amazon".
    ASSERT_TRUE(client().CreateBucket(bucket, resp)) << resp.Describe();
  }
  // Jobs are waited for first so that no transfer writes a key after the bucket has been emptied;
  // the delete then fails if any object is left.
  void TearDown() override {
    EXPECT_TRUE(WaitForJobs());
    TS3ListResult all;
    TS3Response resp;
    // Empty prefix and delimiter give one flat listing of keys at every depth.
    if (client().ListObjects(bucket, "", "", all, resp))
      for (const auto& o : all.Objects) client().DeleteObject(bucket, o.Key, resp);
    EXPECT_TRUE(client().DeleteBucket(bucket, resp)) << resp.Describe();
  }
  // The populator's own client, so direct calls and populator calls use the same account and
  // endpoint.
  TS3Client& client() { return static_cast<TAmazonPopulator&>(*populator).StorageService(); }
  void Put(const std::string& key, const std::string& body) {
    TS3Response resp;
    ASSERT_TRUE(client().PutObject(bucket, key, body, resp)) << key << ": " << resp.Describe();
  }
  // No delimiter, so keys under the prefix at every depth come back.
  std::vector<std::string> Keys(const std::string& prefix = "") {
    TS3ListResult r;
    TS3Response resp;
    EXPECT_TRUE(client().ListObjects(bucket, prefix, "", r, resp)) << resp.Describe();
    std::vector<std::string> keys;
    for (const auto& o : r.Objects) keys.push_back(o.Key);
    return keys;
  }
  // Names come back in the populator's own order, so the expectations below also check ordering.
  static std::vector<std::string> Names(const TCloudFilesPtr& files) {
    std::vector<std::string> names;
    for (const auto& f : files->Items()) names.push_back(f->Name);
    return names;
  }

  // Records what the code under test shows or posts, which the tests read as Messages, Status and
  // Posted.
  TRecordingNotice notice;
  TAmazonConnectionInfo settings;
  std::unique_ptr<TCloudPopulator> populator;
  std::string bucket;
  TScratchDir dir;
};

TEST_F(S3LocalCloud, KeysWithAwkwardCharactersRoundTrip) {
  const std::vector<std::string> keys = {
      "a b.pdf",
      "\xEB\x8F\x84\xEB\xA9\xB4 1.kx5",  // 도면 1.kx5
      "plus+sign",
      "100%20done",
      "x=1&y=2",
      "~tilde~",
      "dir//double",
      "deep/er/path/file.mmo",
      "dots/./and/../steps",
      // Control characters, which an XML listing cannot carry unencoded.
      "ctl/a\x01"
      "b.kx5",
      "ctl/tab\tx.kx5",
      "ctl/nl\nx.kx5",
      "ctl/sub\x1F/in.kx5",
      "ctl/plain.kx5",
  };
  // Each body names its key, so a key that maps to the wrong object shows up as a wrong body.
  for (const auto& k : keys) Put(k, "body of " + k);
  std::vector<std::string> listed = Keys();
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  // std::string compares its chars as unsigned char, so the UTF-8 key sorts after every ASCII key,
  // as in the store's byte-ordered listing.
  EXPECT_EQ(listed, sorted);  // byte order
  for (const auto& k : keys) {
    std::string body;
    TS3Response resp;
    ASSERT_TRUE(client().GetObject(bucket, k, body, resp)) << k << ": " << resp.Describe();
    EXPECT_EQ(body, "body of " + k);
  }
  // A prefix with awkward characters lists its level.
  TCloudFilesPtr files;
  // The path has no trailing slash; the populator must still list the level below "deep/er/",
  // where only the folder "path" is.
  populator->SetPath(bucket, "deep/er", files);
  EXPECT_EQ(Names(files), std::vector<std::string>{"path"});

  // A folder holding names with control characters lists completely, and such
  // a file downloads under its own name.
  ASSERT_TRUE(populator->SetPath(bucket, "ctl", files)) << populator->LastError();
  // The folder "sub\x1F" comes first and the files follow in byte order, so folders precede files
  // in the populator's listing.
  EXPECT_EQ(Names(files), (std::vector<std::string>{"sub\x1F",
                                                    "a\x01"
                                                    "b.kx5",
                                                    "nl\nx.kx5", "plain.kx5", "tab\tx.kx5"}));
  // Names with control characters raise no message.
  EXPECT_TRUE(notice.Messages().empty());
  // DownloadFile only queues a job, so the file is read after WaitForJobs.
  ASSERT_TRUE(populator->DownloadFile(*files->Find("nl\nx.kx5"), dir.Path()));
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(TScratchDir::Read(dir.Path() + "nl\nx.kx5"), "body of ctl/nl\nx.kx5");
}

TEST_F(S3LocalCloud, RefusedListingsAreToldAndKept) {
  // What a sign-in meets: each refusal makes the listing fail with the store's
  // message, shown once and kept in LastError.
  TAmazonConnectionInfo wrongSecret;
  wrongSecret.SetAccount(kName, "not-the-secret");
  TAmazonConnectionInfo unknownKey;
  unknownKey.SetAccount("AKIDUNKNOWNUNKNOWN00", kKey);
  TAmazonConnectionInfo right;
  right.SetAccount(kName, kKey);
  TS3ClientOptions skewed;
  // 24 * 3600 seconds, one day, is more skew than the server accepts on a signed request.
  skewed.Clock = [] { return std::time(nullptr) - 24 * 3600; };
  struct TCase {
    const char* name;
    TAmazonConnectionInfo* settings;
    TS3ClientOptions options;
    std::string bucket;
    const char* code;  // at the end of the message
  };
  const TCase cases[] = {
      {"wrong secret", &wrongSecret, {}, bucket, "(SignatureDoesNotMatch)"},
      {"unknown access key", &unknownKey, {}, bucket, "(SignatureDoesNotMatch)"},
      {"missing bucket", &right, {}, bucket + "-none", "(NoSuchBucket)"},
      {"clock a day behind", &right, skewed, bucket, "(RequestTimeTooSkewed)"},
  };
  Put("user_pw/a.kx5", "a");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    notice.Clear();
    TAmazonPopulator pop(c.settings, c.bucket, c.options);
    TCloudFilesPtr files = std::make_shared<TCloudFiles>();
    // A stale entry proves that a failed listing empties the list and does not leave old items
    // behind.
    files->Add("stale", std::make_shared<TCloudFile>("stale", bucket, "", cftFile));
    EXPECT_FALSE(pop.LoadRootFiles(files));
    EXPECT_EQ(files->Count(), 0u);
    ASSERT_EQ(notice.Messages().size(), 1u);
    const std::string shown = notice.Messages()[0];
    EXPECT_TRUE(shown.ends_with(c.code)) << shown;
    EXPECT_NE(shown.find(" - "), std::string::npos) << shown;  // with the store's message
    EXPECT_EQ(pop.LastError(), shown);
    notice.Clear();
    // Every failing call shows the message again, hence two copies for these two calls.
    EXPECT_FALSE(pop.SetPath(c.bucket, "user_pw", files));
    EXPECT_FALSE(pop.GetCurrentFiles(files));
    EXPECT_EQ(notice.Messages(), (std::vector<std::string>{shown, shown}));
    EXPECT_EQ(pop.LastError(), shown);
    // Deleting a folder starts with a listing: refused, nothing goes, and the
    // user learns why.
    notice.Clear();
    // The folder delete fails at its opening listing, so the key put above survives each case.
    EXPECT_FALSE(pop.DeleteFile(TCloudFile("user_pw", c.bucket, "", cftFolder)));
    EXPECT_EQ(notice.Messages(), std::vector<std::string>{shown});
    EXPECT_EQ(pop.LastError(), shown);
  }
  // No refused case deleted or added anything.
  EXPECT_EQ(Keys(), std::vector<std::string>{"user_pw/a.kx5"});

  // A listing that works and finds no user folder is no failure; the next
  // good listing clears LastError.
  notice.Clear();
  TAmazonPopulator pop(&right, bucket);
  TCloudFilesPtr files;
  // Leaves one message and a LastError for the missing bucket, which the next good listing must
  // clear.
  EXPECT_FALSE(pop.SetPath(bucket + "-none", "", files));
  ASSERT_TRUE(pop.LoadRootFiles(files));
  EXPECT_EQ(pop.LastError(), "");
  // Only folders that hold objects appear, and user_pw holds a.kx5.
  EXPECT_FALSE(files->Contains("user_wrong"));
  EXPECT_TRUE(files->Contains("user_pw"));
  // A folder with no keys is an empty level that lists without error.
  ASSERT_TRUE(pop.SetPath(bucket, "nobody_here", files));
  EXPECT_EQ(files->Count(), 0u);
  EXPECT_EQ(notice.Messages().size(), 1u);  // the missing bucket only
}

TEST_F(S3LocalCloud, RefusalsCarryTheServersMessage) {
  TS3Response resp;
  // A wrong secret.
  TAmazonConnectionInfo wrong;
  wrong.SetAccount(kName, "not-the-secret");
  TS3Client bad(&wrong);
  TS3ListResult r;
  EXPECT_FALSE(bad.ListObjects(bucket, "", "/", r, resp));
  EXPECT_EQ(resp.StatusCode, 403);
  // The message is the status text, " - ", the server's message, then the code in parentheses.
  EXPECT_TRUE(resp.StatusMessage.starts_with("Forbidden - ")) << resp.StatusMessage;
  EXPECT_TRUE(resp.StatusMessage.ends_with("(SignatureDoesNotMatch)")) << resp.StatusMessage;

  // Missing key and missing bucket.
  EXPECT_FALSE(client().GetObjectToFile(bucket, "nothing", dir.Path() + "n", resp));
  EXPECT_EQ(resp.StatusCode, 404);
  EXPECT_TRUE(resp.StatusMessage.ends_with("(NoSuchKey)")) << resp.StatusMessage;
  EXPECT_TRUE(dir.List().empty());
  EXPECT_FALSE(client().ListObjects(bucket + "-none", "", "/", r, resp));
  EXPECT_EQ(resp.StatusCode, 404);
  EXPECT_TRUE(resp.StatusMessage.ends_with("(NoSuchBucket)")) << resp.StatusMessage;

  // A bucket that is not empty is not deleted; no message for buckets.
  Put("keep.pdf", "k");
  // Deleting a bucket posts the status line but, unlike folders, shows no message when refused.
  EXPECT_FALSE(populator->DeleteFile(TCloudFile(bucket, "", "", cftBucket)));
  EXPECT_EQ(notice.Status(), std::vector<std::string>{"삭제 : " + bucket});
  EXPECT_TRUE(notice.Messages().empty());
  EXPECT_FALSE(client().DeleteBucket(bucket, resp));
  EXPECT_EQ(resp.StatusCode, 409);
  EXPECT_TRUE(resp.StatusMessage.ends_with("(BucketNotEmpty)")) << resp.StatusMessage;

  // A download job of a missing key says so and leaves nothing behind.
  notice.Clear();
  // Returns true because the job is queued; the 404 arrives later as a posted notice.
  ASSERT_TRUE(populator->DownloadFile(TCloudFile("gone.pdf", bucket, "", cftFile), dir.Path()));
  ASSERT_TRUE(WaitForJobs());
  ASSERT_EQ(notice.Posted().size(), 1u);
  EXPECT_TRUE(notice.Posted()[0].starts_with("Not Found - ")) << notice.Posted()[0];
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(S3LocalCloud, ListingHidesMarkersAndStopsAtDuplicates) {
  Put("folder.txt", std::string(10, 'f'));
  Put("x/", "");
  Put("x/y.pdf", "y");
  Put("z_$folder$", "");
  Put("readme.txt", "12345");
  Put("empty.pdf", "");
  TCloudFilesPtr files;
  ASSERT_TRUE(populator->LoadRootFiles(files));
  // Hidden here are the "x/" marker, the "_$folder$" marker, folder.txt and the empty empty.pdf; x
  // appears as a folder at the root path "".
  ASSERT_EQ(Names(files), (std::vector<std::string>{"x", "readme.txt"}));
  EXPECT_EQ(files->Find("x")->FileType, cftFolder);
  EXPECT_EQ(files->Find("x")->Path, "");
  EXPECT_EQ(files->Find("readme.txt")->FileSize, 5);
  EXPECT_EQ(files->Find("readme.txt")->Container, bucket);

  Put("a/folder.txt", "listed below the top");
  Put("a/doc", "d");
  Put("a/doc/inner.pdf", "i");
  // A leading slash is dropped and a slash appended, giving "a/".
  populator->SetPath(bucket, "/a", files);
  EXPECT_EQ(populator->GetPath(), "a/");
  // "doc" is both a file and a folder, so listing stops at the second one with this error.
  EXPECT_EQ(notice.Messages(), std::vector<std::string>{"Duplicates not allowed"});
  EXPECT_EQ(populator->LastError(), "Duplicates not allowed");
  EXPECT_TRUE(files->Contains("doc"));  // what was added before stays

  // Deleting the folder doc leaves the file doc beside it.
  notice.Clear();
  // Only keys under "a/doc/" go; the object "a/doc" itself is left.
  EXPECT_TRUE(populator->DeleteFile(TCloudFile("doc", bucket, "a/", cftFolder)));
  EXPECT_EQ(notice.Status(), std::vector<std::string>{"삭제 : a/doc"});
  EXPECT_EQ(Keys("a/"), (std::vector<std::string>{"a/doc", "a/folder.txt"}));
  // With the duplicate gone the listing succeeds and clears LastError.
  populator->SetPath(bucket, "a", files);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"doc", "folder.txt"}));
  EXPECT_EQ(populator->LastError(), "");

  EXPECT_TRUE(populator->DeleteFile(*files->Find("doc")));
  // An item of type cftContainer is refused.
  EXPECT_FALSE(populator->DeleteFile(TCloudFile("c", "", "", cftContainer)));
}

TEST_F(S3LocalCloud, LevelsOfMoreThanAThousandEntriesListCompletely) {
  // 700 files and 400 folders at one level, put from four threads at once.
  constexpr int kFiles = 700, kFolders = 400, kThreads = 4;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      TS3Response resp;
      // Thread t takes i = t, t+4, t+8, ..., so the four threads cover 0..1099 once between them.
      for (int i = t; i < kFiles + kFolders; i += kThreads) {
        char name[32];
        // i below 700 makes files f0000..f0699; the rest make folders d0700..d1099, each holding
        // one key.
        std::snprintf(name, sizeof name, i < kFiles ? "big/f%04d" : "big/d%04d/x", i);
        if (!client().PutObject(bucket, name, "1", resp)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(failures, 0);

  TCloudFilesPtr files;
  populator->SetPath(bucket, "big", files);
  ASSERT_EQ(files->Count(), static_cast<size_t>(kFiles + kFolders));
  // d1099 and f0699 are the last of each kind, so finding them shows that the later pages were
  // read.
  EXPECT_EQ(files->Find("d1099")->FileType, cftFolder);
  EXPECT_EQ(files->Find("f0699")->FileType, cftFile);

  // The folder's whole subtree goes, past the first page.
  EXPECT_TRUE(populator->DeleteFile(TCloudFile("big", bucket, "", cftFolder)));
  EXPECT_TRUE(Keys().empty());
}

TEST_F(S3LocalCloud, JobsUploadTreesAndDownloadIntoFolders) {
  dir.Write("in/scan/p1.pdf", "page one");
  dir.Write("in/scan/sub/p2.pdf", "page two");
  // The upload must skip this dot-directory, as the key list below shows.
  dir.Write("in/scan/.cache/skip.pdf", "no");
  dir.Write("in/empty.pdf", "");
  TCloudFilesPtr files;
  populator->SetPath(bucket, "user1", files);

  std::atomic<int> waiting{0}, finished{0};
  // The listener counts each notification as finished or waiting; three jobs each give one of
  // both.
  auto l = std::make_shared<std::function<void(TCloudTransferJob&)>>(
      [&](TCloudTransferJob& j) { (j.JobStatus() == tjsFINISHED ? finished : waiting)++; });
  TCloudTransferManager::Instance().AddListener(l);
  // A directory upload queues one job per file, here p1.pdf and sub/p2.pdf, into the current path
  // user1.
  ASSERT_TRUE(populator->UploadFile(TLocalFile("scan", dir.Path() + "in/", lftDirectory), ""));
  ASSERT_TRUE(populator->UploadFile(TLocalFile("empty.pdf", dir.Path() + "in/", lftFile), ""));
  // A missing local file and a drive are refused at once, with no job queued.
  EXPECT_FALSE(populator->UploadFile(TLocalFile("absent.pdf", dir.Path() + "in/", lftFile), ""));
  EXPECT_FALSE(populator->UploadFile(TLocalFile("x", dir.Path(), lftDrive), ""));
  ASSERT_TRUE(WaitForJobs());
  TCloudTransferManager::Instance().RemoveListener(l);
  EXPECT_EQ(waiting, 3);
  EXPECT_EQ(finished, 3);
  // Evaluated only when Posted is non-empty, so indexing [0] is guarded.
  EXPECT_TRUE(notice.Posted().empty()) << notice.Posted()[0];
  EXPECT_EQ(Keys(), (std::vector<std::string>{"user1/empty.pdf", "user1/scan/p1.pdf",
                                              "user1/scan/sub/p2.pdf"}));

  // Download into a folder that does not exist yet, replacing a longer file.
  const std::string out = dir.Path() + "dl/";
  // The longer old file checks that the download replaces its content and leaves no old tail.
  dir.Write("dl/p1.pdf", "an older and much longer page");
  populator->SetPath(bucket, "user1/scan", files);
  ASSERT_TRUE(populator->DownloadFile(*files->Find("p1.pdf"), out));
  // The target has no trailing slash and does not exist yet; the job must create it and place
  // p2.pdf inside.
  ASSERT_TRUE(populator->DownloadFile(TCloudFile("p2.pdf", bucket, "user1/scan/sub/", cftFile),
                                      dir.Path() + "dl2"));
  ASSERT_TRUE(WaitForJobs());
  EXPECT_TRUE(notice.Posted().empty());
  EXPECT_EQ(TScratchDir::Read(out + "p1.pdf"), "page one");
  EXPECT_EQ(TScratchDir::Read(dir.Path() + "dl2/p2.pdf"), "page two");
  // Only p1.pdf is in dl, so no temporary file is left beside it.
  EXPECT_EQ(dir.List("dl").size(), 1u);

  // A folder that cannot be made.
  dir.Write("blocker", "a file");
  // The parent "blocker" is a file, so the folder cannot be made and the call fails before any job
  // is queued.
  EXPECT_FALSE(populator->DownloadFile(*files->Find("p1.pdf"), dir.Path() + "blocker/sub"));
  ASSERT_EQ(notice.Messages().size(), 1u);
  EXPECT_TRUE(notice.Messages()[0].starts_with("에러 : ")) << notice.Messages()[0];
}

TEST_F(S3LocalCloud, CreateContainerLowerCasesTheName) {
  const std::string name = "VxTest-Made-" + std::to_string(getpid());
  const std::string lower = AsciiLower(name);
  ASSERT_TRUE(populator->CreateContainer(name));
  // The status line shows the name as given, not the lowercase one the bucket gets.
  EXPECT_EQ(notice.Status(), std::vector<std::string>{"생성 : " + name});

  // Creating it again is refused with the server's message.
  EXPECT_FALSE(populator->CreateContainer(name));
  ASSERT_EQ(notice.Messages().size(), 1u);
  EXPECT_TRUE(notice.Messages()[0].starts_with("Conflict - ")) << notice.Messages()[0];

  // It appears at the account level, and goes again.
  TCloudFilesPtr files;
  // An empty container lists the account's buckets.
  populator->SetPath("", "", files);
  EXPECT_TRUE(files->Contains(lower));
  EXPECT_EQ(files->Find(lower)->FileType, cftBucket);
  // The bucket is still empty, so deleting it succeeds.
  EXPECT_TRUE(populator->DeleteFile(*files->Find(lower)));
}

}  // namespace
