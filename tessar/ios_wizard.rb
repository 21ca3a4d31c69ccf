# ios_wizard.rb - the phone wizard ($wizards.ios). Phone packages are built, signed and
# installed with the platform vendor's tools, which run only on macOS; this build answers
# every start clearly instead: the environment check as usual, then instructions saying what
# it cannot do. It runs no outside program and writes no file.
class IOSWizard < Wizard
  ENVIRONMENTS = [:dev, :prod, :hotload].freeze

  ENVIRONMENT_MESSAGE = [
    "* $wizards.ios.start needs to be provided an environment option.",
    "** For a development with remote hotloading enabled, build type: $wizards.ios.start env: :hotload",
    "** For a development build type: $wizards.ios.start env: :dev",
    "** For production builds type: $wizards.ios.start env: :prod"
  ].freeze

  attr_reader :app_name, :app_id, :app_version, :certificate_name, :provisioning_profile_path, :start_at

  def initialize
    @opts = {}
    @steps = []
    init_wizard_status
  end

  def steps
    @steps || []
  end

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

  def set_dev_profile(path)
    unless $vyr.read_file(path.to_s)
      log_error "I couldn't find a development profile at #{path}."
      return nil
    end
    @provisioning_profile_path = path
    start
  end

  def start(opts = nil)
    @opts = opts || {}
    @env = nil
    env = current_env
    raise WizardException.new(*ENVIRONMENT_MESSAGE) unless ENVIRONMENTS.include?(env)
    @env = env
    @production_build = env == :prod
    @certificate_name = nil
    @app_version = @opts[:version]
    @app_version = "1.0" if env == :dev && !@app_version
    raise WizardException.new(*unsupported_platform_message(env))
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

  def unsupported_platform_message(env)
    [
      "* $wizards.ios.start env: :#{env} can't run on this computer.",
      "** iOS apps are built on macOS: Xcode builds them, codesign signs them and ideviceinstaller installs them.",
      "** This Linux build of Tessaroven cannot build, sign or install iOS apps, and it has run nothing.",
      "** Copy the game to a Mac with Xcode and run the same command in Tessaroven there."
    ]
  end

  private

  # Only a known environment goes back into the prompt, so no option text becomes code.
  def finish_run
    init_wizard_status
    wizard_set_command "$wizards.ios.start env: :#{@env}"
    nil
  end
end
