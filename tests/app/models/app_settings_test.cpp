// The user's settings: defaults, what each kind of stored file gives, the
// exact bytes written, and that every change is announced and saved.
#include "app/models/app_settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <optional>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/app/support/temporary_games_folder.h"

namespace {

// The file written for the default settings, byte for byte.
constexpr char kDefaultFile[] =
    R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
    R"("showTimer":false,"showProgress":false,"enableHints":true,"hintArrows":false,"cellHighlighting":true,)"
    R"("autoAnswer":"none","animationSpeed":"medium"})";
// Every setting away from its default.
constexpr char kOtherFile[] =
    R"({"manualGeneration":true,"soundEffects":false,"winAnimation":false,"leftHandedKeypad":true,)"
    R"("showTimer":true,"showProgress":true,"enableHints":false,"hintArrows":true,"cellHighlighting":false,)"
    R"("autoAnswer":"touch","animationSpeed":"slow"})";

// Each test runs against a games folder from TemporaryGamesFolder and reaches the settings file
// only through the helpers below, so AppSettings is checked purely by what it reads and writes on
// disk.
class Settings : public testing::Test {
 protected:
  // ASSERT_TRUE ends the test here when the temporary folder could not be prepared, so no case
  // runs against an unusable folder.
  void SetUp() override { ASSERT_TRUE(games_.isValid()); }

  QString filePath() const { return folder_ + "/settings.json"; }
  // Gives nullopt when the file cannot be opened and an empty array for an existing empty file,
  // which keeps the "missing" and "empty" cases of kFileCases apart.
  std::optional<QByteArray> readFile() const {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }
  // The folder is made first because it may not exist yet; Truncate lets a shorter text such as
  // "{}" fully replace a longer kOtherFile. A failed ASSERT here returns only from this helper,
  // not from the test.
  void writeFile(const QByteArray& bytes) const {
    QDir().mkpath(folder_);
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  // Two missing levels: the folder is made with its parents.
  kivara::test::TemporaryGamesFolder games_{"Documents/KivaraGames"};
  // Members are initialised in declaration order, so folder_ must stay below games_ or path()
  // would be called on an unconstructed object.
  const QString folder_ = games_.path();
};

// Compares settings as the exact text toJson gives, so key order, spelling and spacing all count.
std::string dumped(const AppSettings& settings) { return settings.toJson().dump(); }

// A missing file gives the defaults, and neither construction nor the getters may create the file.
TEST_F(Settings, DefaultsWithoutAFileAndNothingWritten) {
  AppSettings settings;
  EXPECT_EQ(dumped(settings), kDefaultFile);
  EXPECT_FALSE(settings.manualGeneration());
  EXPECT_TRUE(settings.soundEffects());
  EXPECT_EQ(settings.autoAnswer(), AutoAnswerMode::none);
  EXPECT_EQ(settings.animationSpeed(), AnimationSpeed::medium);
  EXPECT_FALSE(readFile().has_value()) << "no file until the first change";
}

// A setter saves even when the value does not change, so this writes the whole default file; the
// byte comparison pins the key order and that no spaces are written.
TEST_F(Settings, TheDefaultsAreWrittenByteExact) {
  AppSettings settings;
  settings.setManualGeneration(false);  // the value it already has
  EXPECT_EQ(readFile(), QByteArray(kDefaultFile));
}

// Each case starts from settings that all differ from the defaults (kOtherFile
// applied), then the file is replaced and read again.
struct FileCase {
  const char* name;
  std::optional<QByteArray> file;  // none: no file
  const char* want;                // the settings afterwards, as toJson
  // How many times changed fires during load: 0 where the file is rejected, 1 where it is applied.
  int notifications;
};

// An unreadable file or a non-object leaves the settings as they were, while an object resets each
// key it lacks to its default. Keys are taken in order until one has the wrong type. In "wrong
// type stops there", manualGeneration becomes false, then "yes" for soundEffects halts the read:
// the later keys keep their kOtherFile values and no change is announced.
const FileCase kFileCases[] = {
    {"missing", std::nullopt, kOtherFile, 0},
    {"empty", QByteArray(""), kOtherFile, 0},
    {"not JSON", QByteArray("{\"manualGeneration\":"), kOtherFile, 0},
    {"a list", QByteArray("[true]"), kOtherFile, 0},
    {"not UTF-8", QByteArray("{\"autoAnswer\":\"\xff\"}"), kOtherFile, 0},
    {"empty object: every default", QByteArray("{}"), kDefaultFile, 1},
    {"null values: their defaults",
     QByteArray(R"({"manualGeneration":null,"soundEffects":null,"winAnimation":null,"leftHandedKeypad":null,)"
                R"("showTimer":null,"showProgress":null,"enableHints":null,"hintArrows":null,)"
                R"("cellHighlighting":null,"autoAnswer":null,"animationSpeed":null})"),
     kDefaultFile, 1},
    {"unknown mode names", QByteArray(R"({"showTimer":true,"autoAnswer":"auto","animationSpeed":"warp"})"),
     R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
     R"("showTimer":true,"showProgress":false,"enableHints":true,"hintArrows":false,"cellHighlighting":true,)"
     R"("autoAnswer":"none","animationSpeed":"medium"})",
     1},
    {"stored names", QByteArray(R"({"autoAnswer":"auto_","animationSpeed":"teleport"})"),
     R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
     R"("showTimer":false,"showProgress":false,"enableHints":true,"hintArrows":false,"cellHighlighting":true,)"
     R"("autoAnswer":"auto_","animationSpeed":"teleport"})",
     1},
    {"wrong type stops there", QByteArray(R"({"manualGeneration":false,"soundEffects":"yes","showTimer":false})"),
     R"({"manualGeneration":false,"soundEffects":false,"winAnimation":false,"leftHandedKeypad":true,)"
     R"("showTimer":true,"showProgress":true,"enableHints":false,"hintArrows":true,"cellHighlighting":false,)"
     R"("autoAnswer":"touch","animationSpeed":"slow"})",
     0},
    {"mode of the wrong type", QByteArray(R"({"autoAnswer":2,"animationSpeed":"fast"})"),
     R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
     R"("showTimer":false,"showProgress":false,"enableHints":true,"hintArrows":false,"cellHighlighting":true,)"
     R"("autoAnswer":"touch","animationSpeed":"slow"})",
     0},
    {"a number is not a bool", QByteArray(R"({"manualGeneration":1})"), kOtherFile, 0},
    {"extra keys are ignored", QByteArray(R"({"version":3,"enableHints":false,"theme":{"dark":true}})"),
     R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
     R"("showTimer":false,"showProgress":false,"enableHints":false,"hintArrows":false,"cellHighlighting":true,)"
     R"("autoAnswer":"none","animationSpeed":"medium"})",
     1},
};

// Each round writes kOtherFile and constructs anew, so a case that leaves the settings alone is
// told apart from one that resets them to defaults.
TEST_F(Settings, EachKindOfStoredFile) {
  for (const FileCase& c : kFileCases) {
    writeFile(kOtherFile);
    AppSettings settings;
    ASSERT_EQ(dumped(settings), kOtherFile) << c.name;
    if (c.file) {
      writeFile(*c.file);
    } else {
      QFile::remove(filePath());
    }
    // The spy is made after construction, so only the signals from load are counted.
    QSignalSpy spy(&settings, &AppSettings::changed);
    settings.load();
    EXPECT_EQ(dumped(settings), c.want) << c.name;
    EXPECT_EQ(spy.count(), c.notifications) << c.name;
    // For "missing" both sides are nullopt, which shows that load does not create the file.
    EXPECT_EQ(readFile(), c.file) << c.name << ": reading never writes";
  }
}

// Each setter call emits once: 10 after ten setters, 11 after the eleventh. The file written after
// all eleven equals kOtherFile byte for byte.
TEST_F(Settings, EverySetterNotifiesAndSavesAtOnce) {
  AppSettings settings;
  QSignalSpy spy(&settings, &AppSettings::changed);
  settings.setManualGeneration(true);
  settings.setSoundEffects(false);
  settings.setWinAnimation(false);
  settings.setLeftHandedKeypad(true);
  settings.setShowTimer(true);
  settings.setShowProgress(true);
  settings.setEnableHints(false);
  settings.setHintArrows(true);
  settings.setCellHighlighting(false);
  settings.setAutoAnswer(AutoAnswerMode::touch);
  EXPECT_EQ(spy.count(), 10);
  settings.setAnimationSpeed(AnimationSpeed::slow);
  EXPECT_EQ(spy.count(), 11);
  EXPECT_EQ(readFile(), QByteArray(kOtherFile));
  settings.setAnimationSpeed(AnimationSpeed::slow);
  EXPECT_EQ(spy.count(), 12) << "the same value still notifies";

  // A second object reads the saved file in its constructor, without a call to load.
  AppSettings again;
  EXPECT_EQ(dumped(again), kOtherFile);
}

TEST_F(Settings, AChangeRightAfterCreationKeepsTheStoredSettings) {
  // The screens may change a setting as soon as the object exists; the stored
  // file is applied by then, so the save carries it forward.
  writeFile(kOtherFile);
  // Construction has already applied kOtherFile, so the one change below writes kOtherFile with
  // only showTimer flipped.
  AppSettings settings;
  settings.setShowTimer(false);
  EXPECT_EQ(readFile(),
            QByteArray(R"({"manualGeneration":true,"soundEffects":false,"winAnimation":false,)"
                       R"("leftHandedKeypad":true,"showTimer":false,"showProgress":true,"enableHints":false,)"
                       R"("hintArrows":true,"cellHighlighting":false,"autoAnswer":"touch","animationSpeed":"slow"})"));
}

TEST_F(Settings, AFailedSaveKeepsTheValueInMemory) {
  // A directory at the file's path makes the save fail; the new value must still hold in memory,
  // and the directory must be left in place.
  QDir().mkpath(filePath());  // a folder where the file should be
  AppSettings settings;
  settings.setShowProgress(true);
  EXPECT_TRUE(settings.showProgress());
  EXPECT_TRUE(QFileInfo(filePath()).isDir());
}

// valueName gives the name as stored, auto_ with its underscore, while toString prefixes the type
// name. The durations run from teleport at 0 to crawl at 1500, twice slow's 750.
TEST(SettingsModes, NamesTextFormsAndDurations) {
  EXPECT_EQ(valueName(AutoAnswerMode::auto_), "auto_");
  EXPECT_EQ(toString(AutoAnswerMode::touch), "AutoAnswerMode.touch");
  EXPECT_EQ(toString(AnimationSpeed::crawl), "AnimationSpeed.crawl");
  const struct {
    AnimationSpeed speed;
    int ms;
  } kDurations[] = {{AnimationSpeed::teleport, 0},
                    {AnimationSpeed::fast, 250},
                    {AnimationSpeed::medium, 500},
                    {AnimationSpeed::slow, 750},
                    {AnimationSpeed::crawl, 1500}};
  // valueName labels a failure with the speed that failed.
  for (const auto& c : kDurations) EXPECT_EQ(duration(c.speed).count(), c.ms) << valueName(c.speed).toStdString();
}

}  // namespace
