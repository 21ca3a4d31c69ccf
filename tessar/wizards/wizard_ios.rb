# wizard_ios.rb - the phone wizard ($wizards.ios): builds, signs and installs an iOS app of the
# game on a connected device (env :dev, or :hotload to follow this machine), or stages a
# production package for upload (env :prod). It needs macOS with Xcode, Homebrew and the
# device tools; each missing piece stops it with instructions in the console and the start
# command back in the prompt. The steps are shell commands and file writes under tmp/ios of
# the installation; every start runs the whole list again.
class IOSWizard < Wizard
  ENVIRONMENTS = [:dev, :prod, :hotload].freeze

  ENVIRONMENT_MESSAGE = [
    "* $wizards.ios.start needs to be provided an environment option.",
    "** For a development with remote hotloading enabled, build type: $wizards.ios.start env: :hotload",
    "** For a development build type: $wizards.ios.start env: :dev",
    "** For production builds type: $wizards.ios.start env: :prod"
  ].freeze

  NEEDS_A_MAC = "* The iOS wizard needs a Mac: the app is built and signed with Xcode, which runs only on " \
                "macOS. On a Mac:".freeze

  METADATA_REQUIRED = [
    "* mygame/metadata/ios_metadata.txt needs to be filled out.",
    "You need to update metadata/ios_metadata.txt with a valid teamid, appname, appid, devcert, and prodcert.",
    "Instructions for where the values should come from are within metadata/ios_metadata.txt."
  ].freeze

  IOS_METADATA_PATH = "metadata/ios_metadata.txt".freeze

  IOS_METADATA_TEMPLATE = <<~TEXT
    # teamid: your team identifier, as the Membership page of your developer account shows it (https://developer.apple.com/account/#/membership).
    teamid=
    # appid: the app identifier you added to your identifiers list (https://developer.apple.com/account/resources/identifiers/list), for example com.example.mygame.
    appid=
    # appname: the name shown under the app icon. Keep it under 10 characters.
    appname=
    # devcert: the name of your development certificate, as Keychain Access shows it (for example "Apple Development: Your Name (XXXXXXXXXX)").
    devcert=
    # prodcert: the name of your distribution certificate, as Keychain Access shows it (for example "Apple Distribution: Your Name (XXXXXXXXXX)").
    prodcert=
  TEXT

  # The folders of the game that go into the app.
  GAME_FOLDERS = %w[app sounds sprites data fonts metadata].freeze

  XCODE = "/Applications/Xcode.app/Contents/Developer".freeze
  CODESIGN_ALLOCATE = "#{XCODE}/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate".freeze
  TRANSPORTER_STORE_URL = "https://apps.apple.com/us/app/transporter/id1450874784".freeze

  PLIST_HEADER = <<~TEXT
    <?xml version="1.0" encoding="UTF-8"?>
    <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
  TEXT

  # Nested levels are indented by eight blanks each; :dt_platform_version and :orientation
  # are filled in by the writer, the other placeholders by fill_placeholders.
  INFO_PLIST_TEMPLATE = PLIST_HEADER + <<~TEXT
    <plist version="1.0">
    <dict>
            <key>BuildMachineOSBuild</key>
            <string>20D91</string>
            <key>CFBundleDevelopmentRegion</key>
            <string>en</string>
            <key>CFBundleDisplayName</key>
            <string>:app_name</string>
            <key>CFBundleExecutable</key>
            <string>:app_name</string>
            <key>CFBundleIconFiles</key>
            <array>
                    <string>AppIcon60x60</string>
            </array>
            <key>CFBundleIcons</key>
            <dict>
                    <key>CFBundlePrimaryIcon</key>
                    <dict>
                            <key>CFBundleIconFiles</key>
                            <array>
                                    <string>AppIcon60x60</string>
                            </array>
                            <key>CFBundleIconName</key>
                            <string>AppIcon</string>
                    </dict>
            </dict>
            <key>CFBundleIcons~ipad</key>
            <dict>
                    <key>CFBundlePrimaryIcon</key>
                    <dict>
                            <key>CFBundleIconFiles</key>
                            <array>
                                    <string>AppIcon60x60</string>
                                    <string>AppIcon76x76</string>
                                    <string>AppIcon83.5x83.5</string>
                            </array>
                            <key>CFBundleIconName</key>
                            <string>AppIcon</string>
                    </dict>
            </dict>
            <key>CFBundleIdentifier</key>
            <string>:app_id</string>
            <key>CFBundleInfoDictionaryVersion</key>
            <string>:app_version</string>
            <key>CFBundleName</key>
            <string>:app_name</string>
            <key>CFBundlePackageType</key>
            <string>APPL</string>
            <key>CFBundleShortVersionString</key>
            <string>:app_version</string>
            <key>CFBundleSignature</key>
            <string>????</string>
            <key>CFBundleSupportedPlatforms</key>
            <array>
                    <string>iPhoneOS</string>
            </array>
            <key>CFBundleVersion</key>
            <string>:app_version</string>
            <key>DTCompiler</key>
            <string>com.apple.compilers.llvm.clang.1_0</string>
            <key>DTPlatformBuild</key>
            <string>18D46</string>
            <key>DTPlatformName</key>
            <string>iphoneos</string>
            <key>DTPlatformVersion</key>
            <string>:dt_platform_version</string>
            <key>DTSDKBuild</key>
            <string>18D46</string>
            <key>DTSDKName</key>
            <string>iphoneos14.4</string>
            <key>DTXcode</key>
            <string>0124</string>
            <key>DTXcodeBuild</key>
            <string>12D4e</string>
            <key>MinimumOSVersion</key>
            <string>11.0</string>
            <key>UIAppFonts</key>
            <array/>
            <key>UIBackgroundModes</key>
            <array/>
            <key>UIDeviceFamily</key>
            <array>
                    <integer>1</integer>
                    <integer>2</integer>
            </array>
            <key>UILaunchStoryboardName</key>
            <string>SimpleSplash</string>
            <key>UIRequiredDeviceCapabilities</key>
            <array>
                    <string>arm64</string>
            </array>
            <key>UIRequiresFullScreen</key>
            <true/>
            <key>UIStatusBarStyle</key>
            <string>UIStatusBarStyleDefault</string>
            <key>UISupportedInterfaceOrientations</key>
            <array>
                    <string>:orientation</string>
            </array>
    </dict>
    </plist>
  TEXT

  attr_reader :app_name, :app_id, :app_version, :certificate_name, :provisioning_profile_path, :start_at,
              :team_id, :device_id

  def initialize
    @opts = {}
    @steps = []
    init_wizard_status
  end

  # Step lists ------------------------------------------------------------------------------

  def steps
    @steps || []
  end

  def prerequisite_steps
    [:check_for_xcode, :check_for_brew, :check_for_certs]
  end

  def app_metadata_retrieval_steps
    [:determine_team_identifier, :determine_app_name, :determine_app_id]
  end

  def steps_development_build
    [*prerequisite_steps, :check_for_device, :check_for_dev_profile, *app_metadata_retrieval_steps,
     :determine_devcert, :clear_tmp_directory, :stage_app, :development_write_info_plist,
     :write_entitlements_plist, :compile_icons, :clear_payload_directory, :create_payload_directory_dev,
     :create_payload, :code_sign_binary, :create_ipa, :deploy]
  end

  def steps_production_build
    [*prerequisite_steps, :check_for_distribution_profile, :determine_app_version, *app_metadata_retrieval_steps,
     :determine_prodcert, :clear_tmp_directory, :stage_app, :production_write_info_plist,
     :write_entitlements_plist, :compile_icons, :clear_payload_directory, :create_payload_directory_prod,
     :create_payload, :code_sign_binary, :create_ipa, :print_publish_help]
  end

  # Starting ---------------------------------------------------------------------------------

  def restart
    init_wizard_status
    start
  end

  def set_version(version)
    @app_version = version
    start(env: current_env, version: version)
  end

  def set_app_name(name)
    @app_name = name
    start
  end

  def set_app_id(id)
    log_info "App Id set to: #{id}"
    @app_id = id
    start
  end

  # An unreadable path is offered again in the prompt, to be corrected; inspect keeps it a
  # String whatever it holds.
  def set_dev_profile(path)
    unless $vyr.read_file(path.to_s)
      log_error "I couldn't find a development profile at #{path}."
      wizard_set_command "$wizards.ios.set_dev_profile #{path.to_s.inspect}"
      return nil
    end
    @provisioning_profile_path = path
    start
  end

  def start(opts = nil)
    @opts = opts || {}
    @env = nil
    @prompt_command = nil
    env = current_env
    raise WizardException.new(*ENVIRONMENT_MESSAGE) unless ENVIRONMENTS.include?(env)
    @env = env
    @production_build = env == :prod
    @steps = @production_build ? steps_production_build : steps_development_build
    @certificate_name = nil
    @app_version = @opts[:version]
    @app_version = "1.0" if env == :dev && !@app_version
    init_wizard_status
    log_info "Starting iOS Wizard so we can deploy to your device."
    @start_at = Kernel.global_tick_count
    steps.each { |step| run_step(step) }
    nil
  rescue WizardException => e
    show_wizard_exception(e)
    finish_run
  rescue Exception => e
    log_error e.to_s
    log e.__backtrace_to_org__
    finish_run
  end

  def current_env
    @opts.is_a?(Hash) ? @opts[:env] : nil
  end

  def run_step(step)
    before = "before_#{step}"
    after = "after_#{step}"
    send(before) if respond_to?(before)
    log_info "Running step ~:#{step}~."
    status = @wizard_status[step]
    result = status[:result]
    result = send(step) || :success unless result == :success
    send(after) if respond_to?(after)
    status[:result] = result
    log_info "Running step ~:#{step}~ complete."
  end

  # Shell commands ---------------------------------------------------------------------------

  # Runs cmd through the shell with its errors in the output, which is logged and answered;
  # the exit status is not looked at.
  def sh(cmd)
    log_info cmd.strip
    output = `#{cmd} 2>&1`.to_s
    text = output.strip
    log_info text.split("\n").map { |line| line.strip }.join("\n") unless text.empty?
    output
  end

  def cli_app_exist?(app)
    !`which #{app}`.to_s.strip.empty?
  end

  # A path or name as one shell word in double quotes: the four characters the shell still
  # reads inside them are escaped, so a name from a game's file can't change the command.
  def quoted(text)
    escaped = ""
    text.to_s.each_char { |c| escaped << ("\\$`\"".include?(c) ? "\\#{c}" : c) }
    "\"#{escaped}\""
  end

  # Folders and files --------------------------------------------------------------------------

  # The installation directory: where write_file_root writes, so that the shell commands and
  # the file writes meet in the same tmp/ios.
  def relative_path
    base = $vyr.get_base_dir
    base = base[0..-2] while base.length > 1 && base.end_with?("/")
    base.empty? ? "." : base
  end

  def tmp_directory
    "#{relative_path}/tmp/ios"
  end

  def app_path
    "#{tmp_directory}/#{@app_name}.app"
  end

  # The game directory the engine runs, made absolute for commands run from anywhere.
  def root_folder
    File.expand_path($vyr.get_game_dir)
  end

  def payload_app_path
    "#{tmp_directory}/ipa_root/Payload/#{@app_name}.app"
  end

  # The metadata files -------------------------------------------------------------------------

  def ios_metadata
    text = $vyr.read_file(IOS_METADATA_PATH)
    if text.nil?
      $vyr.write_file(IOS_METADATA_PATH, IOS_METADATA_TEMPLATE)
      text = IOS_METADATA_TEMPLATE
    end
    IOSWizard.parse_metadata(text)
  end

  def game_metadata
    IOSWizard.parse_metadata($vyr.read_file(metadata_file_path) || "")
  end

  # key=value lines; blank lines and lines starting with "#" are skipped. The value ends at a
  # second "=", and a key without a value reads as "".
  def self.parse_metadata(text)
    values = {}
    text.to_s.split("\n").each do |line|
      line = line.strip
      next if line.empty? || line.start_with?("#")
      at = line.index("=")
      key = (at ? line[0...at] : line).strip
      next if key.empty?
      rest = at ? line[(at + 1)..-1].to_s : ""
      second = rest.index("=")
      values[key.to_sym] = (second ? rest[0...second] : rest).strip
    end
    values
  end

  def raise_ios_metadata_required
    raise WizardException.new(*METADATA_REQUIRED)
  end

  def metadata_value(key)
    value = ios_metadata[key].to_s
    raise_ios_metadata_required if value.empty?
    value
  end

  # Pictures of the instructions ---------------------------------------------------------------

  def get_reserved_sprite(png)
    path = ".tessaroven/sprites/wizards/ios/#{png}"
    unless $vyr.instance_variable_get(:@rcb_release_mode)
      path = "deploy_template/#{path}"
      $vyr.reset_sprite(path)
    end
    log_error "png #{png} not found." unless $vyr.read_file(path)
    path
  end

  def picture(png, w, h)
    { w: w, h: h, path: get_reserved_sprite(png) }
  end

  # Prerequisites ------------------------------------------------------------------------------

  # Off a Mac the instructions start by saying so: Xcode, and so the wizard, runs only there.
  def check_for_xcode
    mac = $vyr.platform?(:mac)
    return if mac && cli_app_exist?("xcodebuild")
    first = mac ? [] : [NEEDS_A_MAC]
    raise WizardException.new(
      *first,
      "* You need Xcode to use $wizards.ios.start.",
      picture("xcode.png", 75, 75),
      "** 1. Go to https://developer.apple.com/register and register as a developer (the free account is enough).",
      "** 2. Download Xcode 11.3 or later from https://developer.apple.com/download/all/.",
      "   NOTE: Don't install Xcode from the Mac App Store. Download it from the page above.",
      picture("xcode-downloads.png", 700, 359),
      "** 3. After installing. Open up Xcode to accept the EULA."
    )
  end

  def check_for_brew
    return if cli_app_exist?("brew")
    raise WizardException.new(
      "* You need to install Brew.",
      picture("brew.png", 700, 388),
      "** 1. Go to https://brew.sh.",
      "** 2. Copy the command there that starts with `/bin/bash -c`.",
      "** 3. Open Terminal and run the command you copied.",
      picture("terminal.png", 700, 99)
    )
  end

  def check_for_certs
    log_info "Attempting to find certificates on your computer."
    metadata = ios_metadata
    @certificate_name = @production_build ? metadata[:prodcert] : metadata[:devcert]
    log_info "I will be using certificate: '#{@certificate_name}'."
  end

  def check_for_device
    log_info "Looking for device."
    unless cli_app_exist?("idevice_id")
      raise WizardException.new(*device_tool_missing("libimobiledevice", 93))
    end
    unless cli_app_exist?("ideviceinstaller")
      raise WizardException.new(*device_tool_missing("ideviceinstaller", 91))
    end
    devices = sh("idevice_id -l").split("\n").map { |line| line.strip }.reject { |line| line.empty? }
    if devices.empty?
      raise WizardException.new("* I couldn't find any connected devices. Connect your iOS device to your Mac and try again.")
    end
    @device_id = devices[0]
    log_info "I will be using device with UUID #{@device_id}"
  end

  def device_tool_missing(package, picture_h)
    ["* It doesn't look like you have the libimobiledevice iOS protocol library installed.",
     "** 1. Open Terminal.",
     picture("terminal.png", 700, 99),
     "** 2. Run: `brew install #{package}`.",
     picture("brew-install-#{package}.png", 500, picture_h)]
  end

  def check_for_dev_profile
    check_for_profile("development")
  end

  def check_for_distribution_profile
    check_for_profile("distribution")
  end

  def check_for_profile(kind)
    @provisioning_profile_path = "profiles/#{kind}.mobileprovision"
    return if $vyr.read_file(@provisioning_profile_path)
    profiles = "#{relative_path}/profiles"
    $vyr.system("mkdir -p #{quoted(profiles)}")
    $vyr.system("open #{quoted(profiles)}")
    $vyr.system("echo Download the mobile provisioning profile and place it here with the name " \
                "#{kind}.mobileprovision > #{quoted("#{profiles}/README.txt")}")
    raise WizardException.new(
      "* I didn't find a mobile provision.",
      "** 1. Go to https://developer.apple.com/account/resources/certificates/list (Certificates, Identifiers & Profiles).",
      "** 2. Add an App Identifier.",
      "** 3. Select the App IDs option from the list.",
      picture("identifiers.png", 700, 75),
      "** 4. Add your Device next. You can use idevice_id -l to get the UUID of your device.",
      picture("device-link.png", 365, 69),
      "** 5. Create a Profile. Associate your certs, id, and device.",
      picture("profiles.png", 300, 122),
      "** 6. Download the profile and save it as #{@provisioning_profile_path} in the folder that holds Tessaroven.",
      picture("profiles-folder.png", 200, 124)
    )
  end

  # Values from the metadata files -------------------------------------------------------------

  def determine_app_version
    log_info "Attempting to retrieve App Version from metadata/ios_metadata.txt."
    version = ios_metadata[:version].to_s
    if version.empty?
      log_info "Not found. Attempting to retrieve App Version from metadata/game_metadata.txt."
      version = game_metadata[:version].to_s
    end
    @app_version = version
  end

  def determine_team_identifier
    @team_id = metadata_value(:teamid)
    log_info "Team Identifer is: #{@team_id}"
  end

  # The name becomes a folder, a file name and the executable's name: one that can't be a
  # plain file name is asked for again like a missing one.
  def determine_app_name
    name = metadata_value(:appname)
    if name == "." || name == ".." || name.include?("/") ||
       name.each_char.any? { |c| c.ord < 32 || c.ord == 127 }
      raise_ios_metadata_required
    end
    @app_name = name
    log_info "App name is: #{@app_name}."
  end

  def determine_app_id
    @app_id = metadata_value(:appid)
    log_info "App Identifier is set to: #{@app_id}"
  end

  def determine_devcert
    @certificate_name = metadata_value(:devcert)
    log_info "Dev Certificate is set to: #{@certificate_name}"
  end

  def determine_prodcert
    @certificate_name = metadata_value(:prodcert)
    log_info "Production (Distribution) Certificate is set to: #{@certificate_name}"
  end

  # Staging the app ----------------------------------------------------------------------------

  def clear_tmp_directory
    sh "rm -rf #{quoted(tmp_directory)}"
  end

  def stage_app
    log_info "Staging."
    sh "mkdir -p #{quoted(tmp_directory)}"
    # "/." copies the template's contents into an app folder that is already there, as well.
    sh "cp -R #{quoted("#{relative_path}/tessaroven-ios.app/.")} #{quoted("#{app_path}/")}"
    sh "mv #{quoted("#{app_path}/Runtime")} #{quoted("#{app_path}/#{@app_name}")}"
    game = root_folder
    GAME_FOLDERS.each { |folder| sh "cp -r #{quoted("#{game}/#{folder}")} #{quoted("#{app_path}/#{folder}")}" }
  end

  def development_write_info_plist
    write_info_plist(false)
  end

  def production_write_info_plist
    write_info_plist(true)
  end

  def write_info_plist(production)
    log_info "Adding Info.plist."
    text = info_plist_text(production)
    $vyr.write_file_root("tmp/ios/#{@app_name}.app/Info.plist", text)
    $vyr.write_file_root("tmp/ios/Info.txt", text)
  end

  # A development build has no version of its own unless one was given: "1.0" stands in, as a
  # device refuses an app whose version is not a number.
  def info_plist_text(production)
    orientation = $vyr.orientation == :portrait ? "UIInterfaceOrientationPortrait" : "UIInterfaceOrientationLandscapeRight"
    version = @app_version.to_s
    version = "1.0" if !production && version.empty?
    text = INFO_PLIST_TEMPLATE.sub(":dt_platform_version", production ? "14.4" : "11.0")
                              .sub(":orientation", orientation)
    IOSWizard.fill_placeholders(text, [[":app_name", @app_name], [":app_id", @app_id], [":app_version", version]]).strip
  end

  # Every placeholder replaced by its value, XML-escaped; a value is never searched for the
  # placeholders that follow it.
  def self.fill_placeholders(text, pairs)
    return text if pairs.empty?
    name, value = pairs[0]
    text.split(name, -1).map { |piece| fill_placeholders(piece, pairs[1..-1]) }.join(xml_escape(value))
  end

  def self.xml_escape(value)
    value.to_s.gsub("&", "&amp;").gsub("<", "&lt;").gsub(">", "&gt;")
  end

  def entitlements_text
    flag = @production_build ? "beta-reports-active" : "get-task-allow"
    text = PLIST_HEADER + <<~TEXT
      <plist version="1.0">
              <dict>
                      <key>application-identifier</key>
                      <string>#{IOSWizard.xml_escape("#{@team_id}.#{@app_id}")}</string>
                      <key>#{flag}</key>
                      <true/>
              </dict>
      </plist>
    TEXT
    text.strip
  end

  def write_entitlements_plist
    log_info "Creating Entitlements.plist"
    text = entitlements_text
    $vyr.write_file_root("tmp/ios/Entitlements.plist", text)
    $vyr.write_file_root("tmp/ios/Entitlements.txt", text)
    entitlements = quoted("#{tmp_directory}/Entitlements.plist")
    sh "/usr/bin/plutil -convert binary1 #{entitlements}"
    sh "/usr/bin/plutil -convert xml1 #{entitlements}"
  end

  def compile_icons
    sh "#{XCODE}/usr/bin/actool --output-format human-readable-text --notices --warnings --platform iphoneos " \
       "--minimum-deployment-target 10.3 --target-device iphone --target-device ipad --app-icon 'AppIcon' " \
       "--output-partial-info-plist #{quoted("#{app_path}/AssetCatalog-Info.plist")} --compress-pngs " \
       "--compile #{quoted(app_path)} #{quoted("#{app_path}/Assets.xcassets")}"
  end

  def clear_payload_directory
    sh "rm -rf #{quoted("#{@app_name}.ipa")}"
    GAME_FOLDERS.each { |folder| sh "rm -rf #{quoted("#{app_path}/#{folder}")}" }
  end

  def create_payload_directory_dev
    embed_mobileprovision
    clear_payload_directory
    stage_app
    write_server_ip_address if @env == :hotload
    add_production_marker
  end

  def create_payload_directory_prod
    sh "rm -f #{quoted("#{root_folder}/app/server_ip_address.txt")}"
    embed_mobileprovision
    stage_app
    add_production_marker
  end

  def add_production_marker
    sh "mkdir -p #{quoted("#{app_path}/metadata/")}"
    sh "touch #{quoted("#{app_path}/metadata/TESSAROVEN_PRODUCTION_BUILD")}"
  end

  def embed_mobileprovision
    profile = $vyr.read_file(@provisioning_profile_path.to_s)
    raise "The provisioning profile #{@provisioning_profile_path} can't be read." unless profile
    $vyr.write_file_root("tmp/ios/#{@app_name}.app/embedded.mobileprovision", profile)
    sh "/usr/bin/plutil -convert binary1 #{quoted("#{app_path}/Info.plist")}"
  end

  # The installed app reads the development server's address from this marker.
  def write_server_ip_address
    sh "mkdir -p #{quoted("#{app_path}/metadata/")}"
    address = $vyr.ffi_misc.get_local_ip_address.to_s.strip
    sh "echo #{quoted(address)}"
    $vyr.write_file_root("tmp/ios/#{@app_name}.app/metadata/TESSAROVEN_REMOTE_HOTLOAD", address)
  end

  def create_payload
    payload = "#{tmp_directory}/ipa_root/Payload"
    sh "mkdir -p #{quoted(payload)}"
    sh "cp -r #{quoted(app_path)} #{quoted("#{payload}/")}"
    sh "chmod -R 755 #{quoted(payload_app_path)}"
  end

  def code_sign_binary
    log_info "Signing app with #{@certificate_name}."
    code_sign(payload_app_path)
    code_sign("#{payload_app_path}/#{@app_name}")
  end

  def code_sign(path)
    sh "xattr -cr #{quoted(path)}"
    sh "CODESIGN_ALLOCATE=#{CODESIGN_ALLOCATE} /usr/bin/codesign -f -s #{quoted(@certificate_name)} " \
       "--entitlements #{quoted("#{tmp_directory}/Entitlements.plist")} #{quoted(path)}"
  end

  def create_ipa
    $vyr.write_file_root("tmp/ios/do_zip.sh",
                         "pushd #{quoted("#{tmp_directory}/ipa_root/")}\nzip -q -r archive.zip Payload\npopd\n")
    sh "sh #{quoted("#{tmp_directory}/do_zip.sh")}"
    sh "cp #{quoted("#{tmp_directory}/ipa_root/archive.zip")} #{quoted("#{tmp_directory}/#{@app_name}.ipa")}"
  end

  def deploy
    sh "ideviceinstaller -i #{quoted("#{tmp_directory}/#{@app_name}.ipa")}"
    log_info "Check your device!!"
  end

  # Not in a step list: a game's native extension goes into the app, signed like the app.
  def stage_native_libs
    sh "cp -r #{quoted("#{root_folder}/native/")} #{quoted("#{app_path}/native/")}"
    code_sign("#{tmp_directory}/#{@app_name}.app/native/ios-device/ext.dylib")
  end

  # The last production step: hands the package to the upload application, or says where to
  # get it. Without it, the prompt offers the start with the same version option once the
  # instructions are shown.
  def print_publish_help
    unless sh("ls /Applications/Transporter.app").include?("Contents")
      $vyr.openurl(TRANSPORTER_STORE_URL)
      @prompt_command = "$wizards.ios.start env: :#{@env}, version: #{@opts[:version].to_s.inspect}"
      raise WizardException.new("* Download Transporter from the Mac App Store (its page just opened) to upload your app.")
    end
    artifacts = "#{tmp_directory}/intermediary_artifacts"
    sh "mkdir #{quoted(artifacts)}"
    [app_path, "#{tmp_directory}/do_zip.sh", "#{tmp_directory}/Entitlements.plist", "#{tmp_directory}/ipa_root"].each do |path|
      sh "mv #{quoted(path)} #{quoted(artifacts)}"
    end
    sh "open /Applications/Transporter.app"
    sh "open #{quoted("#{tmp_directory}/")}"
  end

  private

  # Only a known environment goes back into the prompt, so no option text becomes code (the
  # version option goes back as a quoted String).
  def finish_run
    init_wizard_status
    command = @prompt_command || "$wizards.ios.start env: :#{@env}"
    @prompt_command = nil
    wizard_set_command command
    nil
  end
end
