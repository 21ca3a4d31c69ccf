# The publishing wizards over recording stand-ins of the engine: the game metadata file read
# and rewritten by key, the store wizard's runs from the first question to the packaging
# tool, prompt commands that stay values and instructions shown in order. The phone wizard has
# its own file, ios_wizard_test.rb.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

module FFI
  class Draw
    def openurl(url)
      $fake_draw << [:openurl, url]
      nil
    end
  end

  class File
    def stat(path)
      $fake_files.key?(path) ? { path: path, file_type: :regular } : nil
    end

    def get_base_dir
      "/opt/tessaroven/"
    end

    def get_game_dir
      "/home/me/rocks"
    end
  end

  class Misc
    # Answers as the engine does: [output, status], or [reason, nil] when it can't start.
    def run_program(argv, dir)
      $fake_runs << [argv, dir]
      $fake_run_answer
    end

    # Hands the entries logged since the last hand-over to the runtime, as the tick's end does.
    def log_flush
      $fake_log[$fake_published..-1].each { |sub, level, text| $vyr.new_log_entry(level, 0, sub, text) }
      $fake_published = $fake_log.length
      nil
    end
  end
end

METADATA = "metadata/game_metadata.txt"

def wizard_runtime(files = {})
  rt = fake_runtime("/opt/tessaroven mygame", files)
  $fake_runs = []
  $fake_run_answer = ["packaged 3 files\n", 0]
  $fake_published = 0
  $pwned = nil
  rt
end

# Runs the block as the console would run a command: in a global tick of its own.
def console_run
  Kernel.global_tick_count += 1
  yield
  $console.prompt.current_input_str
end

def logged?(text)
  log_texts.any? { |t| t.include?(text) }
end

assert 'metadata values are read by key, with "#" removed and the file blank text offering its defaults' do
  blank = "#devid=myname\n#devtitle=My Name\n#gameid=mygame\n#gametitle=My Game\n#version=0.1\n#icon=metadata/icon.png"
  cases = [
    [blank, { dev_id: "myname", dev_title: "My Name", game_id: "mygame", game_title: "My Game",
              version: "0.1", icon: "metadata/icon.png" }],
    ["gameid = rocks\r\ndevid=me\r\nversion = 1.2 \r\n", { dev_id: "me", game_id: "rocks", version: "1.2" }],
    ["#devid=old\ndevid=new\n#devid=later\n", { dev_id: "new" }],
    ["devtitle=A = B\ngametitle=Game #1\n", { dev_title: "A = B", game_title: "Game 1" }],
    ["orientation=portrait\nhd=true\n", {}],
    ["", {}],
  ]
  cases.each do |text, expected|
    values = Wizard.metadata_values(text)
    Wizard::METADATA_KEYS.each do |field, _|
      assert_equal expected[field], values[field], "#{text.inspect} #{field}"
    end
  end
end

assert 'the six key lines are rewritten in place, every other line kept, missing keys added after the last key line' do
  lines = { dev_id: "devid=a", dev_title: "devtitle=b", game_id: "gameid=c", game_title: "gametitle=d",
            version: "version=e", icon: "icon=f" }
  cases = [
    ["devid=x\ndevtitle=x\ngameid=x\ngametitle=x\nversion=x\nicon=x\norientation=portrait\nhd=true\n",
     "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\norientation=portrait\nhd=true\n"],
    ["# my game\ngameid=x\norientation=portrait\n\n\n",
     "# my game\ngameid=c\ndevid=a\ndevtitle=b\ngametitle=d\nversion=e\nicon=f\norientation=portrait\n"],
    ["orientation=portrait", "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\norientation=portrait\n"],
    ["", "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n"],
  ]
  cases.each { |text, expected| assert_equal expected, Wizard.metadata_text_with(text, lines), text.inspect }
end

assert 'the store wizard asks for one field per run, offering the file value, until it packages the game' do
  wizard_runtime
  itch = $wizards.itch
  prompt = console_run { itch.start }
  assert_equal "#devid=myname\n#devtitle=My Name\n#gameid=mygame\n#gametitle=My Game\n#version=0.1\n#icon=metadata/icon.png",
               $fake_files[METADATA]
  assert_equal '$wizards.itch.set_dev_id "myname"', prompt
  assert_equal :need_dev_id, itch.wizard_status[:check_metadata][:result]
  assert_equal :not_started, itch.wizard_status[:deploy][:result]
  assert_true logged?("Exiting wizard. :need_dev_id")
  assert_true log_texts.include?("================")
  assert_true log_texts.include?("* PROMPT: What is your username on the store? It is the first part of your store page's address.")
  assert_true log_texts.include?("  #devid=myname")

  answers = [[:set_dev_id, "me", '$wizards.itch.set_dev_title "My Name"'],
             [:set_dev_title, "Me Games", '$wizards.itch.set_game_id "mygame"'],
             [:set_game_id, "rocks", '$wizards.itch.set_game_title "My Game"'],
             [:set_game_title, "Rocks!", '$wizards.itch.set_version "0.1"'],
             [:set_version, "1.0", '$wizards.itch.set_icon "metadata/icon.png"']]
  answers.each do |setter, value, next_prompt|
    assert_equal next_prompt, console_run { itch.send(setter, value) }, setter.to_s
  end
  assert_equal [], $fake_runs
  $fake_files["sprites/icon.png"] = "png"
  console_run { itch.set_icon("sprites/icon.png") }
  assert_equal "devid=me\ndevtitle=Me Games\ngameid=rocks\ngametitle=Rocks!\nversion=1.0\nicon=sprites/icon.png\n",
               $fake_files[METADATA]
  assert_equal [[["/opt/tessaroven/tessaroven-publish", "--only-package", "/home/me/rocks"], "/opt/tessaroven/"]], $fake_runs
  assert_equal [[:openurl, ItchWizard::DASHBOARD_URL]], $fake_draw.select { |d| d[0] == :openurl }
  assert_equal :success, itch.wizard_status[:deploy][:result]
  assert_true logged?("packaged 3 files")
  texts = log_texts
  at = texts.index("#+begin_src")
  assert_equal ["#+begin_src", "packaged 3 files\n", "#+end_src"], texts[at, 3]

  itch.set_version("2.0\nhd=true")
  itch.write_metadata
  assert_true $fake_files[METADATA].include?("\nversion=2.0hd=true\n"), "a line break in a value starts no line"

  console_run { itch.restart }
  assert_nil itch.dev_id
  assert_equal '$wizards.itch.set_dev_id "me"', $console.prompt.current_input_str
end

assert 'an icon path to no file is refused: nothing written, the question asked again with the answer offered' do
  wizard_runtime(METADATA => "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n",
                 "sprites/icon.png" => "png")
  itch = $wizards.itch
  [:set_dev_id, :set_dev_title, :set_game_id, :set_game_title, :set_version].each { |s| itch.send(s, "v") }
  before = $fake_files[METADATA]
  ["sprites/missing.png", "", nil, "sprites", "../icon.png", "sprites/icon.png\"; $pwned = 1; \""].each do |path|
    $fake_log.clear
    prompt = console_run { itch.set_icon(path) }
    assert_equal "$wizards.itch.set_icon #{path.to_s.inspect}", prompt, path.inspect
    assert_equal [before, nil, [], nil], [$fake_files[METADATA], itch.icon, $fake_runs, $pwned], path.inspect
    texts = log_texts
    assert_equal ["* ERROR: There is no file at #{path.to_s.inspect} in the game's folder.", ItchWizard::PROMPTS[:icon]],
                 texts[-2..-1], path.inspect
  end
  console_run { itch.set_icon("sprites/icon.png") }
  assert_true $fake_files[METADATA].include?("\nicon=sprites/icon.png\n")
  assert_equal :success, itch.wizard_status[:deploy][:result]
end

assert 'the packaging tool answers: a failing run and a missing tool stop the wizard with their own results' do
  cases = [[["boom: no builds\n", 2], :publish_failed, "boom: no builds"],
           [["can't run /opt/tessaroven/tessaroven-publish: No such file or directory", nil], :publish_tool_missing,
            "* ERROR: The packaging tool /opt/tessaroven/tessaroven-publish could not be run"]]
  cases.each do |answer, result, text|
    wizard_runtime(METADATA => "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n", "i.png" => "png")
    $fake_run_answer = answer
    itch = $wizards.itch
    [:set_dev_id, :set_dev_title, :set_game_id, :set_game_title, :set_version].each { |s| itch.send(s, "v") }
    console_run { itch.set_icon("i.png") }
    assert_equal result, itch.wizard_status[:deploy][:result]
    assert_true logged?("Exiting wizard. :#{result}"), result.to_s
    assert_true logged?(text), log_texts.inspect
    assert_equal [], $fake_draw.select { |d| d[0] == :openurl }, "no dashboard after #{result}"
  end
end

assert 'on macOS the builds folder is emptied and shown and the dashboard opens twice; on Windows the folder is shown' do
  [["Mac OS X", [["rm", "-rf", "./builds"], ["/opt/tessaroven/tessaroven-publish", "--only-package", "/home/me/rocks"], ["open", "./builds/"]], 2],
   ["Windows", [["/opt/tessaroven/tessaroven-publish", "--only-package", "/home/me/rocks"], ["powershell", "ii ."]], 1]].each do |platform, runs, opened|
    wizard_runtime
    $vyr.instance_variable_set(:@platform, platform)
    assert_equal :success, $wizards.itch.deploy
    assert_equal runs, $fake_runs.map { |r| r[0] }, platform
    assert_equal opened, $fake_draw.count { |d| d[0] == :openurl }, platform
  end
end

assert 'a value from a foreign metadata file stays a value when its prompt command runs' do
  ['"; $pwned = 1; "', '#{$pwned = 1}', 'x\\" + ($pwned = 1).to_s + "'].each do |hostile|
    wizard_runtime(METADATA => "devid=#{hostile}\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n")
    prompt = console_run { $wizards.itch.start }
    assert_equal "$wizards.itch.set_dev_id #{hostile.delete('#').inspect}", prompt
    console_run { eval(prompt) }
    assert_nil $pwned, hostile
    assert_equal hostile.delete("#"), $wizards.itch.dev_id
  end
end

assert 'a file lacking keys gets them as commented lines while its own lines stay' do
  wizard_runtime(METADATA => "gameid=rocks\norientation=portrait\n")
  prompt = console_run { $wizards.itch.start }
  assert_equal "gameid=rocks\n#devid=myname\n#devtitle=My Name\n#gametitle=My Game\n#version=0.1\n#icon=metadata/icon.png\norientation=portrait\n",
               $fake_files[METADATA]
  assert_equal '$wizards.itch.set_dev_id "myname"', prompt
  assert_true log_texts.include?("  gameid=rocks")
  assert_false log_texts.include?("  #devid=myname"), "the contents logged are those read"
end

assert 'a wizard exception shows the lines logged before it, then only its primitives between two rules' do
  wizard_runtime
  itch = $wizards.itch
  def itch.check_metadata
    log "before the instructions"
    raise WizardException.new("* Do this.", "** Then that.")
  end
  prompt = console_run { itch.start }
  rule = "=" * itch.wizard_rule_width($console)
  assert_equal [rule, "* Do this.", "** Then that.", rule], $console.log
  assert_equal [], $console.archived_log
  assert_equal "$wizards.itch.start", prompt
  assert_true log_texts.include?("before the instructions"), "still in the engine log"
  console_run { itch.start }
  assert_equal [rule, "* Do this.", "** Then that.", rule], $console.log, "a second run shows the same"
end

assert 'any other error in a step names the step and gives its text' do
  wizard_runtime
  itch = $wizards.itch
  def itch.deploy
    raise "disk full"
  end
  def itch.check_metadata
    :success
  end
  prompt = console_run { itch.start }
  assert_true log_texts.include?("Step deploy failed.")
  assert_true logged?("* ERROR: disk full")
  assert_equal "$wizards.itch.start", prompt
end

assert 'wizard exceptions keep their primitives in order and carry no message of their own' do
  picture = { w: 75, h: 75, path: "sprites/x.png" }
  e = WizardException.new("one", picture, "two")
  assert_equal ["one", picture, "two"], e.console_primitives
  assert_true e.is_a?(Exception)
  assert_false e.is_a?(StandardError)
  assert_equal({ check_metadata: { result: :not_started, next_step: :deploy },
                 deploy: { result: :not_started, previous_step: :check_metadata } }, ItchWizard.new.wizard_status)
end

__test_report
