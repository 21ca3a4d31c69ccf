# Reads its map as XML and as JSON from its own data folder and writes what it found.
def tick args
  return unless Kernel.tick_count == 0
  map = $vyr.parse_xml_file("data/map.xml")[:children].find { |c| c[:type] == :element }
  title = map[:children].find { |c| c[:name] == "title" }[:children][0][:data]
  tiles = map[:children].select { |c| c[:name] == "tile" }.map { |t| t[:attributes] }
  lines = ["xml #{map[:attributes]["w"]}x#{map[:attributes]["h"]} #{title} " +
           tiles.map { |t| "#{t["kind"]}@#{t["x"]},#{t["y"]}" }.join(" ")]
  json = $vyr.parse_json_file("data/map.json")["map"]
  lines << "json #{json["w"]}x#{json["h"]} #{json["title"]} " +
           json["tiles"].map { |t| "#{t["kind"]}@#{t["x"]},#{t["y"]}" }.join(" ")
  lines << "missing #{$vyr.parse_xml_file("data/none.xml").inspect} #{$vyr.parse_json_file("data/none.json").inspect}"
  $vyr.write_file("found.txt", lines.join("\n") + "\n")
  $vyr.request_quit
end
