# wizard_itch.rb - the store wizard ($wizards.itch): asks, one console run at a time, for the
# six fields of metadata/game_metadata.txt, writes them, and packages the game with the
# installation's tessaroven-publish. Each answer is a ready command put into the console's
# prompt; running it stores the value and starts the wizard again.
class ItchWizard < Wizard
  DASHBOARD_URL = "https://itch.io/dashboard".freeze
  PACKAGE_TOOL = "tessaroven-publish".freeze

  BLANK_METADATA = ["#devid=myname", "#devtitle=My Name", "#gameid=mygame", "#gametitle=My Game",
                    "#version=0.1", "#icon=metadata/icon.png"].freeze

  # What write_metadata writes for a field the wizard doesn't hold.
  DEFAULT_METADATA = { dev_id: "#devid=myname", dev_title: "#devtitle=My Name", game_id: "#gameid=gameid",
                       game_title: "#gametitle=Game Name", version: "#version=0.1",
                       icon: "#icon=metadata/icon.png" }.freeze

  PROMPTS = {
    dev_id: "* PROMPT: What is your username on the store? It is the first part of your store page's address.",
    dev_title: "* PROMPT: What is the developer's or company's name, as players should see it?",
    game_id: "* PROMPT: What is the game's id, as you entered it on the store's page for the game?",
    game_title: "* PROMPT: What is the game's name, as players should see it? (Spaces are fine.)",
    version: "* PROMPT: What is the game's version?",
    icon: "* PROMPT: What is the path of the game's icon (a PNG in the game's folder)?"
  }.freeze

  attr_reader :dev_id, :dev_title, :game_id, :game_title, :version, :icon, :start_at

  def initialize
    reset
  end

  def steps
    [:check_metadata, :deploy]
  end

  def reset
    @dev_id = nil
    @dev_title = nil
    @game_id = nil
    @game_title = nil
    @version = nil
    @icon = nil
    init_wizard_status
    nil
  end

  def restart
    reset
    start
  end

  def set_dev_id(value)
    @dev_id = value
    start
  end

  def set_dev_title(value)
    @dev_title = value
    start
  end

  def set_game_id(value)
    @game_id = value
    start
  end

  def set_game_title(value)
    @game_title = value
    start
  end

  def set_version(value)
    @version = value
    start
  end

  # The icon must be a file the game can read: any other answer is refused and the question
  # asked again, the answer offered in the prompt to be corrected.
  def set_icon(value)
    stat = value.is_a?(String) && !value.empty? ? $vyr.stat_file(value) : nil
    unless stat && stat[:file_type] == :regular
      log_error "There is no file at #{value.to_s.inspect} in the game's folder."
      log PROMPTS[:icon]
      wizard_set_command "$wizards.itch.set_icon #{value.to_s.inspect}"
      return nil
    end
    @icon = value
    write_metadata
    start
  end

  def start
    log "================"
    log "* INFO: Starting the Itch Wizard: it checks metadata/game_metadata.txt, then packages the game."
    @start_at = Kernel.global_tick_count
    step = nil
    steps.each do |name|
      step = name
      log_info "Running Itch Wizard Step: ~$wizards.itch.#{name}~"
      result = send(name) || :success
      @wizard_status[name][:result] = result if @wizard_status[name]
      next if result == :success
      log_info "Exiting wizard. :#{result}"
      break
    end
    nil
  rescue WizardException => e
    show_wizard_exception(e)
    wizard_set_command "$wizards.itch.start"
    nil
  rescue Exception => e
    log "Step #{step} failed."
    log_error e.to_s
    trace = e.__backtrace_to_org__
    log trace unless trace.empty?
    wizard_set_command "$wizards.itch.start"
    nil
  end

  # The installation's packaging tool, always as a path so that it is never looked up on PATH.
  def package_command
    base = $vyr.get_base_dir
    return "./#{PACKAGE_TOOL}" if base.empty?
    base.end_with?("/") ? "#{base}#{PACKAGE_TOOL}" : "#{base}/#{PACKAGE_TOOL}"
  end

  def write_blank_metadata
    $vyr.write_file(metadata_file_path, BLANK_METADATA.join("\n"))
  end

  # The six key lines in place, each the wizard's value or the field's commented default;
  # every other line of the file is kept. A line break in a value would start a line of its
  # own, so it is left out.
  def write_metadata
    lines = {}
    METADATA_KEYS.each do |field, key|
      value = instance_variable_get("@#{field}")
      lines[field] = value.nil? ? DEFAULT_METADATA[field] : "#{key}=#{value.to_s.delete("\r\n")}"
    end
    existing = $vyr.read_file(metadata_file_path) || ""
    $vyr.write_file(metadata_file_path, Wizard.metadata_text_with(existing, lines))
  end

  def check_metadata
    text = $vyr.read_file(metadata_file_path)
    if text.nil?
      write_blank_metadata
      text = $vyr.read_file(metadata_file_path) || ""
    end
    add_missing_metadata_keys(text)
    log "* INFO: Contents of #{metadata_file_path}:"
    log "#+begin_src txt"
    text.split("\n").each { |line| log "  #{line.chomp("\r")}" }
    log "#+end_src"
    values = get_metadata
    METADATA_KEYS.each do |field, _|
      next unless instance_variable_get("@#{field}").nil?
      log PROMPTS[field]
      # inspect escapes quotes and interpolation, so a value from the file stays a value.
      wizard_set_command "$wizards.itch.set_#{field} #{(values[field] || "").to_s.inspect}"
      return "need_#{field}".to_sym
    end
    :success
  end

  # A file that lacks some of the six keys gets them as their commented blank lines, so that
  # each field has a line to offer and to rewrite; what the file holds is kept.
  def add_missing_metadata_keys(text)
    found = Wizard.metadata_fields(text)
    return if METADATA_KEYS.all? { |field, _| found[field] }
    lines = {}
    METADATA_KEYS.each_with_index do |(field, _), i|
      lines[field] = found[field] ? Wizard.metadata_lines(text)[found[field][:index]] : BLANK_METADATA[i]
    end
    $vyr.write_file(metadata_file_path, Wizard.metadata_text_with(text, lines))
  end

  def deploy
    tool = package_command
    base = $vyr.get_base_dir
    dir = base.empty? ? nil : base
    log_info "* Running tessaroven-publish: #{tool}"
    $vyr.openurl(DASHBOARD_URL) if $vyr.platform?(:mac)
    $vyr.run_program(["rm", "-rf", "./builds"], dir) if $vyr.platform?(:mac)
    # The running game goes along by name: the tool alone would take the installation's
    # default game, which need not be this one.
    result = $vyr.run_program([tool, "--only-package", File.expand_path($vyr.get_game_dir)], dir)
    if result[:status].nil?
      log_error "The packaging tool #{tool} could not be run: #{result[:error]}"
      return :publish_tool_missing
    end
    builds = File.expand_path("builds", dir || ".")
    puts builds if result[:status] == 0
    log "#+begin_src"
    log result[:output]
    log "#+end_src"
    unless result[:status] == 0
      log_error "#{tool} --only-package ended with exit status #{result[:status]}."
      return :publish_failed
    end
    if $vyr.platform?(:mac)
      $vyr.run_program(["open", "./builds/"], dir)
    elsif $vyr.platform?(:windows)
      $vyr.run_program(["powershell", "ii ."], builds)
    end
    $vyr.openurl(DASHBOARD_URL)
    :success
  end
end
