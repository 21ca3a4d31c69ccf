# The phone wizard over recording stand-ins: the shell (its backquote) answers from a table as
# a Mac with every tool would, so the three step lists run end to end and their commands, the
# files written under tmp/ios and the instructions of every stop can be compared with what a
# build needs; one run uses the real shell on a real folder to check the staged app's layout.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

module FFI
  class Draw
    def openurl(url)
      $fake_draw << [:openurl, url]
      nil
    end

    def unload_sprite(path)
      $fake_draw << [:unload_sprite, path]
      nil
    end
  end

  class File
    def get_base_dir
      $fake_base_dir || "/opt/tessaroven/"
    end

    def get_game_dir
      $fake_game_dir || "/home/me/rocks"
    end

    # With $real_root set, the installation's files are written to that real folder.
    alias_method :fake_write_root, :write_root
    def write_root(path, data)
      return fake_write_root(path, data) unless $real_root
      full = "#{$real_root}/#{path}"
      `mkdir -p '#{full[0...full.rindex("/")]}'`
      ::File.open(full, "w") { |f| f.write(data) }
      true
    end
  end

  class Misc
    def get_local_ip_address
      "192.168.1.20\n"
    end

    def log_flush
      nil
    end
  end
end

DATA_DIR = File.join(File.dirname(__FILE__), "ios_wizard_data")
ENGINE = "/opt/tessaroven"
TMP = "#{ENGINE}/tmp/ios"
GAME = "/home/me/rocks"
FOLDERS = %w[app sounds sprites data fonts metadata]

IOS_METADATA = "# the team\nteamid=ABCDE12345\nappid=com.example.rocks\nappname=Rocks\n" \
               "devcert=Apple Development: Me (XYZ)\nprodcert=Apple Distribution: Me (XYZ)\n"

PICTURES = %w[xcode.png xcode-downloads.png brew.png terminal.png brew-install-libimobiledevice.png
              brew-install-ideviceinstaller.png identifiers.png device-link.png profiles.png profiles-folder.png]

# A Mac with Xcode, Homebrew, the device tools, one device and the upload application.
MAC_ANSWERS = [["which ", "/usr/local/bin/tool\n"], ["idevice_id -l", "00008030-001A\n\n"],
               ["ls /Applications/Transporter.app", "Contents\n"]]

def fixture(name)
  File.read(File.join(DATA_DIR, name))
end

# A runtime whose wizard's shell and whose runtime's shell ($vyr.system) record each command
# in $shell and answer from $answers (the first entry whose prefix matches, else "").
def ios_runtime(files = {}, portrait: false, answers: MAC_ANSWERS, real: [])
  base = { "app/main.rb" => "# game", "metadata/ios_metadata.txt" => IOS_METADATA,
           "metadata/game_metadata.txt" => "gameid=rocks\nversion=0.7\n",
           "profiles/development.mobileprovision" => "dev profile", "profiles/distribution.mobileprovision" => "dist profile" }
  PICTURES.each { |name| base[".tessaroven/sprites/wizards/ios/#{name}"] = "png" }
  rt = fake_runtime("/opt/tessaroven mygame", base.merge(files), portrait: portrait)
  rt.instance_variable_set(:@platform, "Mac OS X")
  $shell = []
  $answers = answers
  $real_commands = real
  shell = lambda do |cmd|
    $shell << cmd
    found = $answers.find { |prefix, _| cmd.start_with?(prefix) }
    next found[1] if found
    next Kernel.instance_method(:`).bind(self).call(cmd) if $real_commands.any? { |p| cmd.start_with?(p) }
    ""
  end
  [$wizards.ios, rt].each { |o| o.singleton_class.send(:define_method, :`, &shell) }
  rt
end

def console_run
  Kernel.global_tick_count += 1
  yield
  $console.prompt.current_input_str
end

# What the console shows between its two rules, checking the rules.
def shown
  rule = "=" * $wizards.ios.wizard_rule_width($console)
  log = $console.log
  flunk("no rules around #{log.inspect}") unless log.length >= 2 && log[0] == rule && log[-1] == rule
  log[1..-2].map { |entry| entry.is_a?(Hash) ? entry.reject { |k, _| k == :id } : entry }
end

def q(path)
  "\"#{path}\""
end

def stage(app = "Rocks")
  path = "#{TMP}/#{app}.app"
  ["mkdir -p #{q TMP} 2>&1", "cp -R #{q "#{ENGINE}/tessaroven-ios.app/."} #{q "#{path}/"} 2>&1",
   "mv #{q "#{path}/Runtime"} #{q "#{path}/#{app}"} 2>&1"] +
    FOLDERS.map { |f| "cp -r #{q "#{GAME}/#{f}"} #{q "#{path}/#{f}"} 2>&1" }
end

def clear_payload(app = "Rocks")
  ["rm -rf #{q "#{app}.ipa"} 2>&1"] + FOLDERS.map { |f| "rm -rf #{q "#{TMP}/#{app}.app/#{f}"} 2>&1" }
end

def sign(path, cert)
  ["xattr -cr #{q path} 2>&1",
   "CODESIGN_ALLOCATE=/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate " \
   "/usr/bin/codesign -f -s #{q cert} --entitlements #{q "#{TMP}/Entitlements.plist"} #{q path} 2>&1"]
end

# The commands from the entitlements to the signed package, shared by every build.
def package(app, cert, payload_dir)
  path = "#{TMP}/#{app}.app"
  payload = "#{TMP}/ipa_root/Payload/#{app}.app"
  ["/usr/bin/plutil -convert binary1 #{q "#{TMP}/Entitlements.plist"} 2>&1",
   "/usr/bin/plutil -convert xml1 #{q "#{TMP}/Entitlements.plist"} 2>&1",
   "/Applications/Xcode.app/Contents/Developer/usr/bin/actool --output-format human-readable-text --notices --warnings " \
   "--platform iphoneos --minimum-deployment-target 10.3 --target-device iphone --target-device ipad --app-icon 'AppIcon' " \
   "--output-partial-info-plist #{q "#{path}/AssetCatalog-Info.plist"} --compress-pngs --compile #{q path} " \
   "#{q "#{path}/Assets.xcassets"} 2>&1"] +
    clear_payload(app) + payload_dir +
    ["mkdir -p #{q "#{TMP}/ipa_root/Payload"} 2>&1", "cp -r #{q path} #{q "#{TMP}/ipa_root/Payload/"} 2>&1",
     "chmod -R 755 #{q payload} 2>&1"] +
    sign(payload, cert) + sign("#{payload}/#{app}", cert) +
    ["sh #{q "#{TMP}/do_zip.sh"} 2>&1", "cp #{q "#{TMP}/ipa_root/archive.zip"} #{q "#{TMP}/#{app}.ipa"} 2>&1"]
end

def markers(app = "Rocks")
  ["mkdir -p #{q "#{TMP}/#{app}.app/metadata/"} 2>&1", "touch #{q "#{TMP}/#{app}.app/metadata/TESSAROVEN_PRODUCTION_BUILD"} 2>&1"]
end

def prerequisites
  ["which xcodebuild", "which brew"]
end

assert 'a development build runs every step: device, profile, staging, Info.plist, signing, package and install' do
  ios_runtime
  ios = $wizards.ios
  before = $fake_files.dup
  console_run { ios.start(env: :dev) }
  dev_cert = "Apple Development: Me (XYZ)"
  payload_dir = ["/usr/bin/plutil -convert binary1 #{q "#{TMP}/Rocks.app/Info.plist"} 2>&1"] + clear_payload + stage + markers
  expected = prerequisites + ["which idevice_id", "which ideviceinstaller", "idevice_id -l 2>&1", "rm -rf #{q TMP} 2>&1"] +
             stage + package("Rocks", dev_cert, payload_dir) + ["ideviceinstaller -i #{q "#{TMP}/Rocks.ipa"} 2>&1"]
  assert_equal expected.length, $shell.length, $shell.join("\n")
  expected.each_with_index { |cmd, i| assert_equal cmd, $shell[i], "command #{i}" }
  assert_equal ios.steps_development_build, ios.wizard_status.keys
  assert_false ios.wizard_status.values.any? { |s| s[:result] == :not_started }, "every step ran"
  assert_equal fixture("dev_Info.plist"), $fake_root["tmp/ios/Rocks.app/Info.plist"]
  assert_equal fixture("dev_Info.plist"), $fake_root["tmp/ios/Info.txt"]
  assert_equal fixture("dev_Entitlements.plist"), $fake_root["tmp/ios/Entitlements.plist"]
  assert_equal fixture("dev_Entitlements.plist"), $fake_root["tmp/ios/Entitlements.txt"]
  assert_equal "dev profile", $fake_root["tmp/ios/Rocks.app/embedded.mobileprovision"]
  assert_equal "pushd #{q "#{TMP}/ipa_root/"}\nzip -q -r archive.zip Payload\npopd\n", $fake_root["tmp/ios/do_zip.sh"]
  assert_nil $fake_root["tmp/ios/Rocks.app/metadata/TESSAROVEN_REMOTE_HOTLOAD"]
  assert_equal "00008030-001A", ios.device_id
  assert_equal before, $fake_files, "the game's files are only read"
  texts = log_texts
  ["* INFO: Starting iOS Wizard so we can deploy to your device.", "* INFO: Running step ~:check_for_xcode~.",
   "* INFO: I will be using certificate: '#{dev_cert}'.", "* INFO: I will be using device with UUID 00008030-001A",
   "* INFO: Team Identifer is: ABCDE12345", "* INFO: App name is: Rocks.", "* INFO: App Identifier is set to: com.example.rocks",
   "* INFO: Dev Certificate is set to: #{dev_cert}", "* INFO: Signing app with #{dev_cert}.",
   "* INFO: rm -rf #{q TMP}", "* INFO: 00008030-001A", "* INFO: Check your device!!",
   "* INFO: Running step ~:deploy~ complete."].each { |line| assert_include texts, line }
  assert_true texts.index("* INFO: Running step ~:check_for_xcode~.") < texts.index("* INFO: Running step ~:check_for_xcode~ complete.")
end

assert 'a hot-load build writes the address of this machine into the staged app, and carries the version given' do
  ios_runtime
  console_run { $wizards.ios.start(env: :hotload, version: "2.3") }
  at = $shell.index(markers[1])
  assert_equal ["mkdir -p #{q "#{TMP}/Rocks.app/metadata/"} 2>&1", "echo #{q "192.168.1.20"} 2>&1"] + markers,
               $shell[(at - 3)..at]
  assert_equal "192.168.1.20", $fake_root["tmp/ios/Rocks.app/metadata/TESSAROVEN_REMOTE_HOTLOAD"]
  assert_equal fixture("dev_Info.plist").gsub("<string>1.0</string>", "<string>2.3</string>"),
               $fake_root["tmp/ios/Rocks.app/Info.plist"]
  assert_equal :success, $wizards.ios.wizard_status[:deploy][:result]
end

assert 'a production build takes its version from the metadata files, signs for distribution and hands over to the upload app' do
  cases = [["version = 2.1\n", "0.7", "2.1"], ["version=\n", "2.1", "2.1"], ["", "2.1", "2.1"]]
  cases.each do |ios_extra, game_version, wanted|
    ios_runtime({ "metadata/ios_metadata.txt" => IOS_METADATA.sub("appname=Rocks", "appname=Rocks & Co") + ios_extra,
                  "metadata/game_metadata.txt" => "gameid=rocks\nversion=#{game_version}\n" }, portrait: true)
    ios = $wizards.ios
    console_run { ios.start(env: :prod, version: "9.9") }
    assert_equal wanted, ios.app_version, ios_extra
    app = "Rocks & Co"
    cert = "Apple Distribution: Me (XYZ)"
    payload_dir = ["rm -f #{q "#{GAME}/app/server_ip_address.txt"} 2>&1",
                   "/usr/bin/plutil -convert binary1 #{q "#{TMP}/#{app}.app/Info.plist"} 2>&1"] + stage(app) + markers(app)
    artifacts = "#{TMP}/intermediary_artifacts"
    expected = prerequisites + ["rm -rf #{q TMP} 2>&1"] + stage(app) + package(app, cert, payload_dir) +
               ["ls /Applications/Transporter.app 2>&1", "mkdir #{q artifacts} 2>&1"] +
               ["#{TMP}/#{app}.app", "#{TMP}/do_zip.sh", "#{TMP}/Entitlements.plist", "#{TMP}/ipa_root"].map { |p| "mv #{q p} #{q artifacts} 2>&1" } +
               ["open /Applications/Transporter.app 2>&1", "open #{q "#{TMP}/"} 2>&1"]
    assert_equal expected, $shell
    assert_equal ios.steps_production_build, ios.wizard_status.keys
    assert_false ios.wizard_status.values.any? { |s| s[:result] == :not_started }, "every step ran"
    assert_equal fixture("prod_Info.plist").gsub("<string>2.1</string>", "<string>#{wanted}</string>"),
                 $fake_root["tmp/ios/#{app}.app/Info.plist"]
    assert_equal fixture("prod_Entitlements.plist"), $fake_root["tmp/ios/Entitlements.plist"]
    assert_equal "dist profile", $fake_root["tmp/ios/#{app}.app/embedded.mobileprovision"]
    assert_include log_texts, "* INFO: Production (Distribution) Certificate is set to: #{cert}"
    if ios_extra.empty? || ios_extra == "version=\n"
      assert_include log_texts, "* INFO: Not found. Attempting to retrieve App Version from metadata/game_metadata.txt."
    end
  end
end

assert 'names from the game files stay one word of each command, so a quote, $ or backquote runs nothing' do
  ios_runtime({ "metadata/ios_metadata.txt" => IOS_METADATA.sub("appname=Rocks", 'appname=R"$(x)`y`\\z') })
  console_run { $wizards.ios.start(env: :dev) }
  app = 'R\\"\\$(x)\\`y\\`\\\\z'
  assert_include $shell, "mv \"#{TMP}/#{app}.app/Runtime\" \"#{TMP}/#{app}.app/#{app}\" 2>&1"
  assert_equal :success, $wizards.ios.wizard_status[:deploy][:result]
end

PICTURE = ".tessaroven/sprites/wizards/ios/"

def pic(name, w, h)
  { w: w, h: h, path: "#{PICTURE}#{name}" }
end

NO_PROFILE = lambda do |kind|
  ["* I didn't find a mobile provision.",
   "** 1. Go to https://developer.apple.com/account/resources/certificates/list (Certificates, Identifiers & Profiles).",
   "** 2. Add an App Identifier.", "** 3. Select the App IDs option from the list.", pic("identifiers.png", 700, 75),
   "** 4. Add your Device next. You can use idevice_id -l to get the UUID of your device.", pic("device-link.png", 365, 69),
   "** 5. Create a Profile. Associate your certs, id, and device.", pic("profiles.png", 300, 122),
   "** 6. Download the profile and save it as profiles/#{kind}.mobileprovision in the folder that holds Tessaroven.",
   pic("profiles-folder.png", 200, 124)]
end

METADATA_NEEDED = ["* mygame/metadata/ios_metadata.txt needs to be filled out.",
                   "You need to update metadata/ios_metadata.txt with a valid teamid, appname, appid, devcert, and prodcert.",
                   "Instructions for where the values should come from are within metadata/ios_metadata.txt."]

ENV_NEEDED = ["* $wizards.ios.start needs to be provided an environment option.",
              "** For a development with remote hotloading enabled, build type: $wizards.ios.start env: :hotload",
              "** For a development build type: $wizards.ios.start env: :dev",
              "** For production builds type: $wizards.ios.start env: :prod"]

def device_tool(package, h)
  ["* It doesn't look like you have the libimobiledevice iOS protocol library installed.", "** 1. Open Terminal.",
   pic("terminal.png", 700, 99), "** 2. Run: `brew install #{package}`.", pic("brew-install-#{package}.png", 500, h)]
end

assert 'every stop shows its instructions between two rules and offers the start command again' do
  without = ->(tool) { [["which #{tool}", ""]] + MAC_ANSWERS }
  dev = -> { $wizards.ios.start(env: :dev) }
  prod = -> { $wizards.ios.start(env: :prod, version: "3.0") }
  cases = [
    [dev, {}, without.call("xcodebuild"), "$wizards.ios.start env: :dev",
     ["* You need Xcode to use $wizards.ios.start.", pic("xcode.png", 75, 75),
      "** 1. Go to https://developer.apple.com/register and register as a developer (the free account is enough).",
      "** 2. Download Xcode 11.3 or later from https://developer.apple.com/download/all/.",
      "   NOTE: Don't install Xcode from the Mac App Store. Download it from the page above.",
      pic("xcode-downloads.png", 700, 359), "** 3. After installing. Open up Xcode to accept the EULA."]],
    [-> { $vyr.instance_variable_set(:@platform, "Linux"); $wizards.ios.start(env: :dev) }, {}, MAC_ANSWERS,
     "$wizards.ios.start env: :dev",
     ["* The iOS wizard needs a Mac: the app is built and signed with Xcode, which runs only on macOS. On a Mac:",
      "* You need Xcode to use $wizards.ios.start.", pic("xcode.png", 75, 75),
      "** 1. Go to https://developer.apple.com/register and register as a developer (the free account is enough).",
      "** 2. Download Xcode 11.3 or later from https://developer.apple.com/download/all/.",
      "   NOTE: Don't install Xcode from the Mac App Store. Download it from the page above.",
      pic("xcode-downloads.png", 700, 359), "** 3. After installing. Open up Xcode to accept the EULA."]],
    [prod, {}, without.call("brew"), "$wizards.ios.start env: :prod",
     ["* You need to install Brew.", pic("brew.png", 700, 388), "** 1. Go to https://brew.sh.",
      "** 2. Copy the command there that starts with `/bin/bash -c`.", "** 3. Open Terminal and run the command you copied.",
      pic("terminal.png", 700, 99)]],
    [dev, {}, without.call("idevice_id"), "$wizards.ios.start env: :dev", device_tool("libimobiledevice", 93)],
    [dev, {}, without.call("ideviceinstaller"), "$wizards.ios.start env: :dev", device_tool("ideviceinstaller", 91)],
    [dev, {}, [["idevice_id -l", " \n\n"]] + MAC_ANSWERS, "$wizards.ios.start env: :dev",
     ["* I couldn't find any connected devices. Connect your iOS device to your Mac and try again."]],
    [dev, { "profiles/development.mobileprovision" => nil }, MAC_ANSWERS, "$wizards.ios.start env: :dev", NO_PROFILE.call("development")],
    [prod, { "profiles/distribution.mobileprovision" => nil }, MAC_ANSWERS, "$wizards.ios.start env: :prod", NO_PROFILE.call("distribution")],
    [prod, {}, [["ls /Applications/Transporter.app", "ls: cannot access: No such file or directory\n"]] + MAC_ANSWERS,
     '$wizards.ios.start env: :prod, version: "3.0"',
     ["* Download Transporter from the Mac App Store (its page just opened) to upload your app."]],
    [-> { $wizards.ios.start }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.start(env: :staging) }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.start(env: "dev; $pwned = 1") }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.start("dev") }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.restart }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.set_version("3.0") }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
    [-> { $wizards.ios.set_app_name("Rocks") }, {}, MAC_ANSWERS, "$wizards.ios.start env: :", ENV_NEEDED],
  ]
  ["teamid=ABCDE12345", "appname=Rocks", "appid=com.example.rocks", "devcert=Apple Development: Me (XYZ)"].each do |line|
    cases << [dev, { "metadata/ios_metadata.txt" => IOS_METADATA.sub(line, line.split("=")[0] + "= ") }, MAC_ANSWERS,
              "$wizards.ios.start env: :dev", METADATA_NEEDED]
  end
  cases << [prod, { "metadata/ios_metadata.txt" => IOS_METADATA.sub("prodcert=Apple Distribution: Me (XYZ)", "") },
            MAC_ANSWERS, "$wizards.ios.start env: :prod", METADATA_NEEDED]
  ["appname=a/b", "appname=..", "appname=a\tb"].each do |line|
    cases << [dev, { "metadata/ios_metadata.txt" => IOS_METADATA.sub("appname=Rocks", line) }, MAC_ANSWERS,
              "$wizards.ios.start env: :dev", METADATA_NEEDED]
  end
  cases.each_with_index do |(run, files, answers, prompt, lines), i|
    ios_runtime(files, answers: answers)
    $pwned = nil
    assert_equal prompt, console_run { run.call }, "case #{i}"
    assert_equal lines, shown, "case #{i}"
    assert_equal [], log_texts.select { |t| t.include?("not found.") }, "case #{i}: the pictures are at hand"
    assert_nil $pwned
    assert_true $wizards.ios.wizard_status.values.all? { |s| s[:result] == :not_started }, "case #{i}: status rebuilt"
  end
end

assert 'a missing profile gets a folder with a README beside the engine, opened for the user' do
  ios_runtime({ "profiles/development.mobileprovision" => nil })
  console_run { $wizards.ios.start(env: :dev) }
  at = $shell.index("mkdir -p \"#{ENGINE}/profiles\"")
  assert_equal ["mkdir -p \"#{ENGINE}/profiles\"", "open \"#{ENGINE}/profiles\"",
                "echo Download the mobile provisioning profile and place it here with the name development.mobileprovision " \
                "> \"#{ENGINE}/profiles/README.txt\""], $shell[at, 3]
  assert_equal "profiles/development.mobileprovision", $wizards.ios.provisioning_profile_path
end

assert 'the upload app missing opens its store page and keeps the version in the offered command' do
  ios_runtime({}, answers: [["ls /Applications/Transporter.app", ""]] + MAC_ANSWERS)
  console_run { $wizards.ios.start(env: :prod, version: "3.0\" + ($pwned = 1).to_s + \"") }
  assert_equal [[:openurl, "https://apps.apple.com/us/app/transporter/id1450874784"]], $fake_draw.select { |d| d[0] == :openurl }
  prompt = $console.prompt.current_input_str
  $pwned = nil
  ios = $wizards.ios
  def ios.start(opts = nil)
    $started_with = opts
  end
  eval(prompt)
  assert_nil $pwned
  assert_equal({ env: :prod, version: "3.0\" + ($pwned = 1).to_s + \"" }, $started_with)
end

assert 'any other error in a step is logged with its backtrace and the start command is offered again' do
  ios_runtime
  ios = $wizards.ios
  def ios.stage_app
    raise "disk full"
  end
  prompt = console_run { ios.start(env: :dev) }
  assert_equal "$wizards.ios.start env: :dev", prompt
  assert_include log_texts, "* ERROR: disk full"
  assert_true log_texts.any? { |t| t.start_with?("** Backtrace:") }
  assert_false $shell.any? { |c| c.start_with?("ideviceinstaller") }, "the run ended there"
end

assert 'ios_metadata reads key=value lines: comments and blanks skipped, the value ends at a second "="' do
  cases = [
    ["teamid=A\nappid = com.x.y \r\n", { teamid: "A", appid: "com.x.y" }],
    ["# teamid=commented\n  # appid=also\n\n   \nteamid=B\n", { teamid: "B" }],
    ["appname=a=b=c\n", { appname: "a" }],
    ["devcert=\nprodcert\n", { devcert: "", prodcert: "" }],
    ["=orphan\nversion=1.2\nversion=1.3\n", { version: "1.3" }],
    ["", {}],
  ]
  cases.each { |text, expected| assert_equal expected, IOSWizard.parse_metadata(text), text.inspect }
  ios_runtime({ "metadata/game_metadata.txt" => "# x\ngameid=rocks\nversion = 0.9=beta\n" })
  assert_equal({ gameid: "rocks", version: "0.9" }, $wizards.ios.game_metadata)
  assert_equal "", IOSWizard.parse_metadata(IOSWizard::IOS_METADATA_TEMPLATE)[:teamid].to_s
end

assert 'a game without ios_metadata.txt gets the template once and is asked to fill it in' do
  ios_runtime({ "metadata/ios_metadata.txt" => nil })
  $fake_files.delete("metadata/ios_metadata.txt")
  console_run { $wizards.ios.start(env: :dev) }
  template = $fake_files["metadata/ios_metadata.txt"]
  assert_equal IOSWizard::IOS_METADATA_TEMPLATE, template
  lines = template.split("\n")
  assert_equal %w[teamid= appid= appname= devcert= prodcert=], lines.reject { |l| l.start_with?("#") }
  assert_equal ["#", "teamid=", "#", "appid=", "#", "appname=", "#", "devcert=", "#", "prodcert="], lines.map { |l| l.start_with?("#") ? "#" : l }
  assert_true template.end_with?("prodcert=\n")
  assert_equal METADATA_NEEDED, shown
  $fake_files["metadata/ios_metadata.txt"] = "teamid=mine\n"
  console_run { $wizards.ios.start(env: :dev) }
  assert_equal "teamid=mine\n", $fake_files["metadata/ios_metadata.txt"], "a file that is there is never written"
end

assert 'pictures come from the engine archive; a development checkout reads them from deploy_template, reloaded' do
  [[{}, ".tessaroven/sprites/wizards/ios/xcode.png", []],
   [{ "tessar/core_ext/top_level.rb" => "# sources" }, "deploy_template/.tessaroven/sprites/wizards/ios/xcode.png",
    [[:unload_sprite, "deploy_template/.tessaroven/sprites/wizards/ios/xcode.png"]]]].each do |files, path, unloads|
    [true, false].each do |present|
      ios_runtime(files.merge(path => present ? "png" : nil))
      assert_equal path, $wizards.ios.get_reserved_sprite("xcode.png")
      assert_equal unloads, $fake_draw.select { |d| d[0] == :unload_sprite }
      assert_equal !present, log_texts.include?("* ERROR: png xcode.png not found."), "#{path} #{present}"
    end
  end
end

assert 'the setters store their values; a development profile that cannot be read is asked for again and starts nothing' do
  ios_runtime({ "profiles/dev.mobileprovision" => "profile" })
  ios = $wizards.ios
  console_run { ios.set_app_id("com.example.rocks") }
  assert_include log_texts, "* INFO: App Id set to: com.example.rocks"
  assert_equal "com.example.rocks", ios.app_id
  console_run { ios.set_app_name("Rocks") }
  assert_equal "Rocks", ios.app_name
  $console.log.clear
  prompt = console_run { ios.set_dev_profile("profiles/missing\".mobileprovision") }
  assert_include log_texts, "* ERROR: I couldn't find a development profile at profiles/missing\".mobileprovision."
  assert_equal [], $console.log, "nothing started"
  assert_equal '$wizards.ios.set_dev_profile "profiles/missing\\".mobileprovision"', prompt, "asked again"
  console_run { ios.set_dev_profile("profiles/dev.mobileprovision") }
  assert_equal "profiles/dev.mobileprovision", ios.provisioning_profile_path
  console_run { ios.start(env: :dev) }
  assert_equal "1.0", ios.app_version, "a development build without a version is 1.0"
  assert_equal "Apple Development: Me (XYZ)", ios.certificate_name
end

# The real shell on a real folder: every command but the Mac's own tools runs.
assert 'the staged app and its payload hold the renamed executable, the game folders and the markers' do
  root = `mktemp -d`.strip
  flunk("mktemp failed") if root.empty?
  begin
    app = 'My "$Rock`s'
    engine = "#{root}/engine dir"
    game = "#{root}/my game"
    `mkdir -p '#{engine}/tessaroven-ios.app/Assets.xcassets' '#{game}/app' '#{game}/sprites' '#{game}/metadata'`
    File.open("#{engine}/tessaroven-ios.app/Runtime", "w") { |f| f.write("exe") }
    File.open("#{game}/app/main.rb", "w") { |f| f.write("# game") }
    File.open("#{game}/sprites/ship.png", "w") { |f| f.write("png") }
    File.open("#{game}/metadata/game_metadata.txt", "w") { |f| f.write("gameid=rocks\n") }
    $fake_base_dir = "#{engine}/"
    $fake_game_dir = game
    $real_root = engine
    mac_only = [["which ", "/usr/local/bin/tool\n"], ["idevice_id -l", "device-1\n"], ["xattr", ""], ["CODESIGN", ""],
                ["/usr/bin/", ""], ["/Applications/", ""], ["sh ", ""], ["ideviceinstaller", ""]]
    ios_runtime({ "metadata/ios_metadata.txt" => IOS_METADATA.sub("appname=Rocks", "appname=#{app}") },
                answers: mac_only, real: %w[rm mkdir cp mv touch chmod echo])
    console_run { $wizards.ios.start(env: :hotload) }
    assert_equal :success, $wizards.ios.wizard_status[:deploy][:result]
    tree = `cd '#{engine}/tmp/ios/ipa_root/Payload' && find . | LC_ALL=C sort`.split("\n")
    a = "./#{app}.app"
    assert_equal [".", a, "#{a}/Assets.xcassets", "#{a}/Info.plist", "#{a}/#{app}", "#{a}/app", "#{a}/app/main.rb",
                  "#{a}/embedded.mobileprovision", "#{a}/metadata", "#{a}/metadata/TESSAROVEN_PRODUCTION_BUILD",
                  "#{a}/metadata/TESSAROVEN_REMOTE_HOTLOAD", "#{a}/metadata/game_metadata.txt", "#{a}/sprites",
                  "#{a}/sprites/ship.png"], tree
    payload = "#{engine}/tmp/ios/ipa_root/Payload/#{app}.app"
    assert_equal "exe", File.read("#{payload}/#{app}")
    assert_equal "", File.read("#{payload}/metadata/TESSAROVEN_PRODUCTION_BUILD")
    assert_equal "192.168.1.20", File.read("#{payload}/metadata/TESSAROVEN_REMOTE_HOTLOAD")
    assert_equal "dev profile", File.read("#{payload}/embedded.mobileprovision")
    assert_equal "", `ls -A '#{root}' | grep -v -e '^engine dir$' -e '^my game$'`, "nothing made outside the two folders"
  ensure
    $fake_base_dir = nil
    $fake_game_dir = nil
    $real_root = nil
    `rm -rf '#{root}'` unless root.empty?
  end
end

__test_report
