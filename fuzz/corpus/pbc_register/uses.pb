
c
uses_addressbook.protobookaddressbook.proto"0
Book(
people (2.tutorial.PersonRpeople