# fnv_flood.rb - keys that all share the low 24 bits of their 32-bit FNV-1 hash, the String hash
# of an interpreter without a key: its Hash index mixes in no higher bit, so they all land in one
# bucket and a Hash of n of them costs n * n / 2 probes to build. The tests build JSON, XML and
# saved states of them and compare the cost with ordinary keys of the same size.
#   ruby tests/data/hostile/fnv_flood.rb [count] > flood.json   (40,000 keys: a 1.6 MB object)
# The same code runs inside the engine's interpreter, where the tests call it.
module FnvFlood
  PRIME = 0x01000193
  OFFSET = 0x811c9dc5
  MASK = 0xffffff
  TARGET = 0x5a17e5
  ALPHABET = ("0".."9").to_a + ("A".."Z").to_a + ("a".."z").to_a
  FILLER = "k" * 25

  def self.fnv(text, h = OFFSET)
    text.each_byte { |b| h = ((h * PRIME) & 0xffffffff) ^ b }
    h
  end

  # PRIME's inverse modulo 2^24, to work states out backwards from TARGET (Newton's steps; every
  # product fits in 64 bits, as the engine's Integers need).
  def self.inverse
    x = 1
    5.times { x = (x * ((2 - PRIME * x) & MASK)) & MASK }
    x
  end

  # count keys of FILLER, three characters that vary and four chosen to reach TARGET. Every state
  # from which three characters reach TARGET is tabled by its upper 16 bits, so the state a prefix
  # leaves (times PRIME) names at once the endings that one more character joins to it.
  def self.keys(count)
    inv = inverse
    bytes = ALPHABET.map { |c| c.getbyte(0) }
    table = Array.new(1 << 16)
    bytes.each do |b4|
      s3 = ((TARGET ^ b4) * inv) & MASK
      bytes.each do |b3|
        s2 = ((s3 ^ b3) * inv) & MASK
        bytes.each do |b2|
          s1 = ((s2 ^ b2) * inv) & MASK
          (table[s1 >> 8] ||= []) << ((b2 << 24) | (b3 << 16) | (b4 << 8) | (s1 & 0xff))
        end
      end
    end
    allowed = Array.new(256, false)
    bytes.each { |b| allowed[b] = true }
    start = fnv(FILLER)
    keys = []
    ALPHABET.each do |c1|
      ALPHABET.each do |c2|
        ALPHABET.each do |c3|
          prefix = FILLER + c1 + c2 + c3
          u = (fnv(c1 + c2 + c3, start) * PRIME) & MASK
          (table[u >> 8] || []).each do |ending|
            b1 = (u & 0xff) ^ (ending & 0xff)
            next unless allowed[b1]
            keys << prefix + b1.chr + (ending >> 24).chr + ((ending >> 16) & 0xff).chr + ((ending >> 8) & 0xff).chr
            return keys if keys.length == count
          end
        end
      end
    end
    keys
  end

  # Keys of the same length with nothing in common on purpose.
  def self.ordinary_keys(count)
    (0...count).map { |i| FILLER + i.to_s.rjust(7, "0") }
  end

  def self.json(keys)
    "{" + keys.each_with_index.map { |k, i| "\"#{k}\":#{i}" }.join(",") + "}"
  end
end

print FnvFlood.json(FnvFlood.keys((ARGV[0] || 40_000).to_i)) if RUBY_ENGINE == "ruby" && $0 == __FILE__
