# wizard.rb - what the publishing wizards share: Wizard (the step status, the game metadata
# file read by key, the console hand-over of instructions), WizardException (a step's
# instructions for the user) and Vyr::Wizards, the object args holds as $wizards with one
# wizard of each kind. The wizards talk to the user only through the console: log lines and
# a ready command in the prompt that calls them again.

# Raised by a wizard step to stop with instructions: each primitive is a String (one console
# line) or a Hash with w, h and path (a picture). It carries no message of its own.
class WizardException < Exception
  attr_accessor :console_primitives

  def initialize(*console_primitives)
    super()
    @console_primitives = console_primitives
  end
end

class Wizard
  # The six keys of the game metadata file the store wizard asks for, in the file's order.
  METADATA_KEYS = [[:dev_id, "devid"], [:dev_title, "devtitle"], [:game_id, "gameid"],
                   [:game_title, "gametitle"], [:version, "version"], [:icon, "icon"]].freeze

  def metadata_file_path
    "metadata/game_metadata.txt"
  end

  def wizard_status
    @wizard_status
  end

  def steps
    []
  end

  def init_wizard_status
    @wizard_status = {}
    names = steps
    names.each_with_index do |name, i|
      entry = { result: :not_started }
      entry[:next_step] = names[i + 1] if i + 1 < names.length
      entry[:previous_step] = names[i - 1] if i > 0
      @wizard_status[name] = entry
    end
    @wizard_status
  end

  # The six values by key (dev_id ... icon); a key the file lacks reads as nil. The blank file
  # is written first when the file can't be read.
  def get_metadata
    text = $vyr.read_file(metadata_file_path)
    if text.nil? && respond_to?(:write_blank_metadata)
      write_blank_metadata
      text = $vyr.read_file(metadata_file_path)
    end
    Wizard.metadata_values(text || "")
  end

  # Lines are "key=value" or "key = value"; every "#" is removed first, so the commented
  # lines of the blank file offer their values too.
  def self.metadata_values(text)
    found = metadata_fields(text)
    values = {}
    METADATA_KEYS.each { |field, _| values[field] = found[field] && found[field][:value] }
    values
  end

  # field -> { value:, index: } for each of the six keys the file holds: the line it is read
  # from, where an uncommented line wins over a commented one and the first of each counts.
  def self.metadata_fields(text)
    found = {}
    metadata_lines(text).each_with_index do |line, index|
      parsed = parse_metadata_line(line)
      next unless parsed
      commented = line.strip.start_with?("#")
      have = found[parsed[0]]
      next if have && (!have[:commented] || commented)
      found[parsed[0]] = { value: parsed[1], commented: commented, index: index }
    end
    found
  end

  def self.metadata_lines(text)
    lines = text.to_s.split("\n").map { |l| l.end_with?("\r") ? l[0..-2] : l }
    lines.pop while !lines.empty? && lines[-1].strip.empty?
    lines
  end

  # [field, value] for a line holding one of the six keys, else nil.
  def self.parse_metadata_line(line)
    clean = line.delete("#").strip
    at = clean.index("=")
    return nil unless at
    key = clean[0...at].strip
    pair = METADATA_KEYS.find { |_, k| k == key }
    return nil unless pair
    [pair[0], clean[(at + 1)..-1].to_s.strip]
  end

  # The file's text with the given lines put in place of the six keys' lines; keys the file
  # lacks are added after the last key line it has (at the top when it has none), in key
  # order. Every other line stays where it was.
  def self.metadata_text_with(text, lines_by_field)
    lines = metadata_lines(text)
    found = metadata_fields(text)
    missing = []
    METADATA_KEYS.each do |field, _|
      if found[field]
        lines[found[field][:index]] = lines_by_field[field]
      else
        missing << lines_by_field[field]
      end
    end
    unless missing.empty?
      present = found.values.map { |f| f[:index] }
      at = present.empty? ? 0 : present.max + 1
      lines = lines[0...at] + missing + lines[at..-1].to_a
    end
    lines.map { |l| "#{l}\n" }.join
  end

  # Shows a step's instructions: the lines logged so far reach the console first, then the
  # console is emptied and the primitives appear between two rules, in this order.
  def show_wizard_exception(exception)
    $vyr.flush_log if $vyr.respond_to?(:flush_log)
    console = $console
    return unless console
    console.clear
    rule = "=" * wizard_rule_width(console)
    console.add_text(rule)
    (exception.console_primitives || []).each { |primitive| wizard_add_primitive(console, primitive) }
    console.add_text(rule)
  end

  def wizard_rule_width(console)
    width = console.console_text_width.to_i
    width > 0 ? width : 80
  end

  def wizard_add_primitive(console, primitive)
    console.add_primitive(primitive)
  end

  def wizard_set_command(command)
    $console.set_command(command) if $console
  end
end

module Vyr
  class Wizards
    attr_accessor :ios, :itch

    def initialize
      @ios = IOSWizard.new
      @itch = ItchWizard.new
    end
  end
end
